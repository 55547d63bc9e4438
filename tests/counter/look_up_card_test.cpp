/*
 * Tests LookUpCard against a folder store in a temporary directory. Each test writes member items
 * or history files, types a card into the entry box of a FakeScreen, runs the look-up, and checks
 * the boxes, the recorded messages and the files on disk. A look-up that finds no history file, or
 * an empty one, writes a placeholder history for the card. A refused entry, an unreadable member
 * file or a failed write leaves the files as they were.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/atomic_write_fault.h"
#include "common/member_items.h"
#include "common/temp_run_directory.h"
#include "counter/fake_screen.h"
#include "counter/look_up_card.h"
#include "platform/atomic_write.h"
#include "store/folder/member_file.h"

namespace keppora {
namespace {

using testing::FakeScreen;
using testing::Message;
using testing::Refusal;

// These are the bytes a look-up writes as the history of a card that has none, and the files are
// compared with them byte for byte.
const std::string kPlaceholderGbk = "\xCE\xB4\xD5\xD2\xB5\xBD\xD4\xAD\xCA\xBC\xB1\xB8\xD7\xA2";

class LookUpCardTest : public ::testing::Test {
  protected:
    // Stores name, phone and points as three member items of the card through the store's paths.
    // The phone is always "139", which is what ShowsCard is given in these tests.
    void Enrol(const std::string& card, const std::string& name, const std::string& points) {
        testing::StoreItem(paths, card, kNameKey, name);
        testing::StoreItem(paths, card, kPhoneKey, "139");
        testing::StoreItem(paths, card, kPointsKey, points);
    }
    // Checks the five boxes a look-up fills; the points must appear in both the banner and the
    // current points box.
    void ShowsCard(const char* card, const char* name, const char* phone, const char* points) {
        EXPECT_EQ(screen.Text(role::kCardBox), card);
        EXPECT_EQ(screen.Text(role::kNameBox), name);
        EXPECT_EQ(screen.Text(role::kPhoneBox), phone);
        EXPECT_EQ(screen.Text(role::kPointsBanner), points);
        EXPECT_EQ(screen.Text(role::kCurrentPointsBox), points);
    }

    // This is declared before shop because members are built in declaration order and shop takes
    // dir.path().
    testing::TempRunDirectory dir;
    testing::CounterOnFolder shop{dir.path()};
    Counter& counter = shop.counter;
    const StorePaths& paths = shop.paths;
    FakeScreen screen;
};

TEST_F(LookUpCardTest, enrolledCard_isShownAsStored_andItsHistoryIsLeftAlone) {
    Enrol("8880123", "张三", "1百");
    // The history file holds GBK bytes. The look-up shows them converted in the history box and
    // must leave the file byte for byte as it was.
    dir.Put("8880123.txt", "\xC0\xCF\xB9\xCB\xBF\xCD+1\r\n");
    screen.SetText(role::kCardEntryBox, "8880123");
    LookUpCard(screen, counter);
    ShowsCard("8880123", "张三", "139", "1百");
    EXPECT_EQ(screen.Text(role::kHistoryBox), "老顾客+1\r\n");
    EXPECT_EQ(screen.Text(role::kCardEntryBox), "8880123");
    EXPECT_TRUE(screen.messages.empty());
    EXPECT_EQ(dir.Read("8880123.txt"), "\xC0\xCF\xB9\xCB\xBF\xCD+1\r\n");
}

TEST_F(LookUpCardTest, unknownCard_clearsThePreviousCard_andGetsThePlaceholder) {
    Enrol("8880123", "张三", "100");
    screen.SetText(role::kCardEntryBox, "8880123");
    LookUpCard(screen, counter);
    screen.SetText(role::kCardEntryBox, "8880999");
    // Looking up an unknown card after a known one must blank the name, phone and points of the
    // earlier card rather than keep them.
    LookUpCard(screen, counter);
    ShowsCard("8880999", "", "", "");
    EXPECT_EQ(screen.Text(role::kHistoryBox), "");
    EXPECT_EQ(dir.Read("8880999.txt"), kPlaceholderGbk);

    // A second look-up of the same card reads back the placeholder the first one wrote and shows
    // its text, instead of writing the file again.
    LookUpCard(screen, counter);
    EXPECT_EQ(screen.Text(role::kHistoryBox), "未找到原始备注");
}

TEST_F(LookUpCardTest, zeroByteHistory_isReplacedByThePlaceholder) {
    // A zero-byte history counts as none, so it is overwritten with the placeholder.
    dir.Put("8880123.txt", "");
    screen.SetText(role::kCardEntryBox, "8880123");
    LookUpCard(screen, counter);
    EXPECT_EQ(dir.Read("8880123.txt"), kPlaceholderGbk);
}

TEST_F(LookUpCardTest, prefixOrEmpty_isRefused_afterShowingThatHistory_writingNothing) {
    Enrol("8880123", "张三", "100");
    screen.SetText(role::kCardEntryBox, "8880123");
    LookUpCard(screen, counter);
    // A history file named after the prefix itself, so the refusal for "8880" can be seen to come
    // after that file is read and shown.
    dir.Put("8880.txt", "\xC0\xCF");
    for (const char* entry : {"8880", ""}) {
        screen.messages.clear();
        screen.SetText(role::kCardEntryBox, entry);
        LookUpCard(screen, counter);
        EXPECT_EQ(screen.messages,
                  std::vector<Message>{Refusal("请输入卡号，没有卡号不能办理会员哦~")});
        // The prefix entry shows the text of its own history file, while the empty entry shows
        // nothing. In both cases the previous card's boxes stay.
        EXPECT_EQ(screen.Text(role::kHistoryBox), entry[0] ? "老" : "");
        ShowsCard("8880123", "张三", "139", "100");
    }
    // An empty card number must not produce a file named only ".txt".
    EXPECT_FALSE(dir.Exists(".txt"));
    EXPECT_EQ(dir.Read("8880.txt"), "\xC0\xCF");
}

TEST_F(LookUpCardTest, adminSection_neverShowsThePassword) {
    // The admin section "999999" holds a password item. Looking it up as a card fills no box from
    // it, and it gets a placeholder history like any unknown card.
    dir.Put("vip.ini", "[999999]\r\n\xC3\xDC\xC2\xEB=secret\r\n");
    screen.SetText(role::kCardEntryBox, "999999");
    LookUpCard(screen, counter);
    ShowsCard("999999", "", "", "");
    EXPECT_EQ(dir.Read("999999.txt"), kPlaceholderGbk);
}

TEST_F(LookUpCardTest, unreadableHistory_isNeverReplaced) {
    // A directory at the history path exists but cannot be read as a file. The look-up must report
    // one error and leave the directory and its content in place, not replace it with the
    // placeholder.
    std::filesystem::create_directory(FsPath(dir.File("8880123.txt")));
    std::filesystem::create_directory(FsPath(dir.File("8880123.txt/keep")));
    screen.SetText(role::kCardEntryBox, "8880123");
    LookUpCard(screen, counter);
    EXPECT_TRUE(std::filesystem::exists(FsPath(dir.File("8880123.txt/keep"))));
    ASSERT_EQ(screen.messages.size(), 1u);
    EXPECT_EQ(screen.messages[0].title, "错误");
    EXPECT_EQ(screen.Text(role::kCardBox), "8880123");
}

TEST_F(LookUpCardTest, failedPlaceholder_isReported) {
    screen.SetText(role::kCardEntryBox, "8880123");
    {
        // While the fault is in scope the atomic write fails at its write step, so the placeholder
        // file is never created. The failure is told with the save-failed prefix, which rfind(…,
        // 0) == 0 checks.
        AtomicWriteFault fault(AtomicWriteStep::Write);
        LookUpCard(screen, counter);
    }
    ASSERT_EQ(screen.messages.size(), 1u);
    EXPECT_EQ(screen.messages[0].text.rfind("保存失败：", 0), 0u);
    EXPECT_FALSE(dir.Exists("8880123.txt"));
}

TEST_F(LookUpCardTest, unreadableMemberFile_isTold_andNothingChangesOnScreenOrDisk) {
    Enrol("8880123", "张三", "100");
    screen.SetText(role::kCardEntryBox, "8880123");
    LookUpCard(screen, counter);
    // vip.ini is moved aside and a directory takes its name, so the member file exists but cannot
    // be read.
    std::filesystem::rename(FsPath(dir.File("vip.ini")), FsPath(dir.File("saved.ini")));
    std::filesystem::create_directory(FsPath(dir.File("vip.ini")));  // exists, cannot be read
    screen.SetText(role::kCardEntryBox, "8880999");
    const auto before = screen.controls;

    LookUpCard(screen, counter);

    ASSERT_EQ(screen.messages.size(), 1u);
    EXPECT_EQ(screen.messages[0].text.rfind("无法读取会员文件：无法读取文件 ", 0), 0u)
        << screen.messages[0].text;
    EXPECT_EQ(screen.messages[0].title, "错误");
    // The controls map must be equal to the snapshot, so a failed read changes no box, and no
    // placeholder is written for the new card.
    EXPECT_EQ(screen.controls, before);
    EXPECT_FALSE(dir.Exists("8880999.txt"));
}

}  // namespace
}  // namespace keppora
