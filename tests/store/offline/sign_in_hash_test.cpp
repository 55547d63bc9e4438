// What a counter keeps to sign in while its server is out of reach: the password's hash with
// the server's stamp, and the wrong passwords typed offline.

#include "store/offline/sign_in_hash.h"

#include <gtest/gtest.h>

#include <string>

#include "common/temp_folder.h"
#include "store/data_folder.h"

namespace keppora {
namespace {

using testing::ModeOf;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

const PasswordStamp kStamp{"5f1d", 5, 60};

class SignInHashTest : public ::testing::Test {
  protected:
    SignInHashTest() : folder_(Folder::Open(temp_.path()).value()) {}

    SignInRead Read() const {
        const Result<SignInRead> read = ReadSignIn(folder_);
        EXPECT_TRUE(read.ok()) << read.reason();
        return read.ok() ? *read : SignInRead{};
    }

    std::optional<std::string> Kept() const {
        const SignInRead read = Read();
        return read.state == SignInRead::State::Kept ? std::optional(read.kept.hash) : std::nullopt;
    }

    TempFolder temp_;
    Folder folder_;
};

TEST_F(SignInHashTest, noneIsKept_beforeTheFirstSignIn) {
    EXPECT_EQ(Read().state, SignInRead::State::None);
}

TEST_F(SignInHashTest, aKeptHash_isScrypt_matchesThePasswordAlone_andOnlyItsOwnerReadsIt) {
    ASSERT_TRUE(KeepSignIn(folder_, "店长8888", kStamp).ok());
    const std::optional<std::string> hash = Kept();
    ASSERT_TRUE(hash);
    EXPECT_TRUE(hash->starts_with("$scrypt$ln=15,r=8,p=1$")) << *hash;
    EXPECT_EQ(Read().kept.stamp.stamp, "5f1d");
    EXPECT_EQ(Read().kept.stamp.failuresAllowed, 5);
    EXPECT_EQ(Read().kept.stamp.pauseSeconds, 60);
    EXPECT_EQ(ReadBytes(temp_.File(kSignInFileName)).find("8888"), std::string::npos);
    EXPECT_EQ(ModeOf(temp_.File(kSignInFileName)), 0600u);
    EXPECT_TRUE(SignInHashMatches(*hash, "店长8888"));
    for (const std::string_view wrong : {"店长888", "店长88888", "", "店长8888 "}) {
        EXPECT_FALSE(SignInHashMatches(*hash, wrong)) << wrong;
    }
    EXPECT_FALSE(SignInHashMatches(*hash, std::string_view("店长8888\0x", 12)));
}

TEST_F(SignInHashTest, theSamePassword_keepsItsHash_andAChangedOne_orAChangedStamp_replacesIt) {
    ASSERT_TRUE(KeepSignIn(folder_, "old-password", kStamp).ok());
    const std::optional<std::string> first = Kept();
    ASSERT_TRUE(KeepSignIn(folder_, "old-password", kStamp).ok());
    EXPECT_EQ(Kept(), first);

    ASSERT_TRUE(KeepSignIn(folder_, "new-password", kStamp).ok());
    const std::optional<std::string> second = Kept();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_TRUE(SignInHashMatches(*second, "new-password"));
    EXPECT_FALSE(SignInHashMatches(*second, "old-password"));
    EXPECT_EQ(ModeOf(temp_.File(kSignInFileName)), 0600u);

    ASSERT_TRUE(KeepSignIn(folder_, "new-password", {"77aa", 3, 120}).ok());
    EXPECT_EQ(Read().kept.stamp.stamp, "77aa");
    EXPECT_EQ(Read().kept.stamp.failuresAllowed, 3);
}

TEST_F(SignInHashTest, aDroppedHash_signsInNoMore) {
    ASSERT_TRUE(KeepSignIn(folder_, "old-password", kStamp).ok());
    ASSERT_TRUE(DropSignIn(folder_).ok());
    EXPECT_EQ(Read().state, SignInRead::State::None);
    EXPECT_TRUE(DropSignIn(folder_).ok()) << "dropped twice";
}

// libxcrypt has no Windows build: an older Keppora's yescrypt hash is no longer read, and is
// replaced at the next sign-in with the server reached.
TEST_F(SignInHashTest, anOlderProgramsYescryptHash_isToldApart_andReplacedAtTheNextKeep) {
    WriteBytes(temp_.File(kSignInFileName),
               "$y$j9T$Ha1fR1mM3QZp6m2r2nQb9/$5Jx0v3w2oV1b0Pq2d1X7gqg9T5Y7cS3qj1yKpGQz0o5\n");
    EXPECT_EQ(Read().state, SignInRead::State::Older);
    ASSERT_TRUE(KeepSignIn(folder_, "店长8888", kStamp).ok());
    ASSERT_TRUE(Kept());
    EXPECT_TRUE(SignInHashMatches(*Kept(), "店长8888"));
}

// A file made to make the check run long, or to sign in with anything, is not read.
TEST_F(SignInHashTest, aHashOfAnotherShapeOrCost_signsInNothing) {
    for (const std::string& hash : {
             "$scrypt$ln=30,r=8,p=1$00112233445566778899aabbccddeeff$" + std::string(64, '0'),
             "$scrypt$ln=15,r=8,p=1$$" + std::string(64, '0'),
             "$scrypt$ln=15,r=8,p=1$0011$" + std::string(62, '0'),
             "$scrypt$ln=15,r=8,p=1$0011$" + std::string(64, 'G'),
             std::string(),
         }) {
        WriteBytes(temp_.File(kSignInFileName),
                   "keppora-signin 2\nhash " + hash + "\nstamp 5f1d\nlimit 5 60\n");
        EXPECT_EQ(Read().state, SignInRead::State::None) << hash;
        EXPECT_FALSE(SignInHashMatches(hash, "")) << hash;
        EXPECT_FALSE(SignInHashMatches(hash, "x")) << hash;
    }
}

// Offline, wrong passwords are counted as the server counts them, in the folder, so that a
// restart does not reset the count: after as many as it allows within its pause, no password is
// checked until the oldest of them is older than the pause.
TEST_F(SignInHashTest, wrongPasswordsOffline_areCountedInTheFolder_andPauseTheChecks) {
    const WallClock::time_point start = WallClock::now();
    const PasswordStamp limits{"5f1d", 3, 60};
    EXPECT_EQ(SignInWaitSeconds(folder_, limits, start).value(), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(NoteWrongSignIn(folder_, limits, start + std::chrono::seconds(i * 10)).ok());
    }
    EXPECT_EQ(ModeOf(temp_.File(kSignInFailuresFileName)), 0600u);
    // Read anew, as a restarted program reads it.
    Folder again = Folder::Open(temp_.path()).value();
    EXPECT_EQ(SignInWaitSeconds(again, limits, start + std::chrono::seconds(20)).value(), 40);
    EXPECT_EQ(SignInWaitSeconds(again, limits, start + std::chrono::seconds(59)).value(), 1);
    EXPECT_EQ(SignInWaitSeconds(again, limits, start + std::chrono::seconds(60)).value(), 0);

    ASSERT_TRUE(ForgetWrongSignIns(again).ok());
    EXPECT_EQ(SignInWaitSeconds(again, limits, start + std::chrono::seconds(20)).value(), 0);
}

}  // namespace
}  // namespace keppora
