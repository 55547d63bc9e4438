// The password's hash a counter keeps to sign in while its server is out of reach.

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

class SignInHashTest : public ::testing::Test {
  protected:
    SignInHashTest() : folder_(Folder::Open(temp_.path()).value()) {}

    std::optional<std::string> Kept() const {
        const Result<std::optional<std::string>> hash = ReadSignInHash(folder_);
        EXPECT_TRUE(hash.ok()) << hash.reason();
        return hash.ok() ? *hash : std::nullopt;
    }

    TempFolder temp_;
    Folder folder_;
};

TEST_F(SignInHashTest, noneIsKept_beforeTheFirstSignIn) {
    EXPECT_FALSE(Kept());
}

TEST_F(SignInHashTest, aKeptHash_matchesThePasswordAlone_andOnlyItsOwnerReadsIt) {
    ASSERT_TRUE(KeepSignInHash(folder_, "店长8888").ok());
    const std::optional<std::string> hash = Kept();
    ASSERT_TRUE(hash);
    EXPECT_TRUE(hash->starts_with("$y$")) << *hash;
    EXPECT_EQ(ReadBytes(temp_.File(kSignInFileName)).find("8888"), std::string::npos);
    EXPECT_EQ(ModeOf(temp_.File(kSignInFileName)), 0600u);
    EXPECT_TRUE(SignInHashMatches(*hash, "店长8888"));
    for (const std::string_view wrong : {"店长888", "店长88888", "", "店长8888 "}) {
        EXPECT_FALSE(SignInHashMatches(*hash, wrong)) << wrong;
    }
    EXPECT_FALSE(SignInHashMatches(*hash, std::string_view("店长8888\0x", 12)));
}

TEST_F(SignInHashTest, theSamePassword_keepsItsHash_andAChangedOne_replacesIt) {
    ASSERT_TRUE(KeepSignInHash(folder_, "old-password").ok());
    const std::optional<std::string> first = Kept();
    ASSERT_TRUE(KeepSignInHash(folder_, "old-password").ok());
    EXPECT_EQ(Kept(), first);

    ASSERT_TRUE(KeepSignInHash(folder_, "new-password").ok());
    const std::optional<std::string> second = Kept();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_TRUE(SignInHashMatches(*second, "new-password"));
    EXPECT_FALSE(SignInHashMatches(*second, "old-password"));
    EXPECT_EQ(ModeOf(temp_.File(kSignInFileName)), 0600u);
}

}  // namespace
}  // namespace keppora
