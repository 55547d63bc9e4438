/*
 * Tests RedeemPoints on a folder store. SetUp gives card 8880123 a one-byte history "x" and 100
 * stored points, shows the card as a look-up would, and fills in 30 required points for a
 * lipstick. Each test then redeems and checks the stored points through StoredItem, the history
 * bytes, the boxes and the messages. Refusals must change neither the screen nor the disk. A
 * failed save of the points leaves everything as it was, while a failed history append after saved
 * points is told in the one message.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/atomic_write_fault.h"
#include "common/file_size_limit.h"
#include "common/member_items.h"
#include "common/temp_run_directory.h"
#include "counter/add_points.h"
#include "counter/fake_screen.h"
#include "counter/redeem_points.h"
#include "platform/atomic_write.h"
#include "store/folder/member_file.h"

namespace keppora {
namespace {

using testing::FakeScreen;
using testing::Message;
using testing::Refusal;

const Message kSuccess = testing::Told("恭喜你兑换成功", "恭喜");
const std::string kStampGbk = "\xB5\xB1\xC7\xB0\xCA\xB1\xBC\xE4\xA3\xBA";  // 当前时间：
const std::string kItemGbk = "\xCE\xEF\xC6\xB7\xA3\xBA";                   // 物品：
const std::string kLipstickGbk = "\xBF\xDA\xBA\xEC";                       // 口红

class RedeemPointsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The "x" marks the file's earlier content, so a test can see exactly what a redemption
        // appended after it, or that it appended nothing.
        dir.Put("8880123.txt", "x");
        testing::StoreItem(paths, "8880123", kPointsKey, "100");
        // ShowCard sets counter.shown as a look-up leaves it, and RedeemPoints works from that
        // card and total.
        screen.ShowCard(counter, "8880123", "100");
        screen.SetText(role::kRequiredPointsBox, "30");
        screen.SetText(role::kItemBox, "口红");
    }
    std::string Stored() { return testing::StoredItem(paths, "8880123", kPointsKey); }

    testing::TempRunDirectory dir;
    testing::CounterOnFolder shop{dir.path()};
    Counter& counter = shop.counter;
    const StorePaths& paths = shop.paths;
    FakeScreen screen;
};

// Each click takes 30, so 100 becomes 70 and then 40. The boxes stay filled and focus is not
// moved, so a second click repeats the redemption. Adding 10 afterwards gives 50, which shows the
// addition starts from 40 and not from the 100 shown at the look-up.
TEST_F(RedeemPointsTest, twoClicks_redeemTwice_andAnAdditionStartsFromTheReducedTotal) {
    RedeemPoints(screen, counter);
    EXPECT_EQ(Stored(), "70");
    RedeemPoints(screen, counter);
    EXPECT_EQ(Stored(), "40");
    EXPECT_EQ(screen.Text(role::kPointsBanner), "40");
    EXPECT_EQ(screen.Text(role::kCurrentPointsBox), "40");
    EXPECT_EQ(screen.messages, (std::vector<Message>{kSuccess, kSuccess}));
    // One line per redemption: the negated points, the item label and name, the stamp of At(1),
    // and CRLF.
    const std::string entry = "-30 " + kItemGbk + kLipstickGbk + testing::StampGbk(1) + "\r\n";
    EXPECT_EQ(dir.Read("8880123.txt"), "x" + entry + entry);
    EXPECT_EQ(screen.Text(role::kRequiredPointsBox), "30");
    EXPECT_EQ(screen.Text(role::kItemBox), "口红");
    EXPECT_EQ(screen.Text(role::kCardEntryBox), "8880123");
    EXPECT_EQ(screen.focus, "");

    screen.SetText(role::kPointsToAddBox, "10");
    AddPoints(screen, counter);
    EXPECT_EQ(Stored(), "50");
}

TEST_F(RedeemPointsTest, exactlyEnoughPoints_leaveZero) {
    // Requiring all 100 of 100 stored points is allowed and leaves "0", not a refusal.
    screen.SetText(role::kRequiredPointsBox, "100");
    RedeemPoints(screen, counter);
    EXPECT_EQ(Stored(), "0");
    EXPECT_EQ(screen.Text(role::kPointsBanner), "0");
}

TEST_F(RedeemPointsTest, refusals_comeInOrder_andChangeNothing) {
    struct Case {
        const char* entry;
        const char* cardBox;
        const char* required;
        const char* item;
        const char* current;
        const char* message;
    };
    // Rows follow the order of the checks: card entered, card looked up, required points, item,
    // item encodable, enough points, current total an integer. Several rows also fail later
    // checks, so each message shows which check comes first. "2147483648" is one past the largest
    // 32-bit int and is refused like "-5". A current total of 99 is less than the 100 required.
    const Case cases[] = {
        {"8880", "8880123", "", "", "100", "卡号都没填，怎么兑换！"},
        {"", "", "30", "口红", "100", "卡号都没填，怎么兑换！"},
        {"8880124", "8880123", "", "", "100", "请先查询该卡号，再操作积分！"},
        {"8880123", "8880123", "", "", "100", "请填写兑换需要的积分（整数）~"},
        {"8880123", "8880123", "abc", "口红", "100", "请填写兑换需要的积分（整数）~"},
        {"8880123", "8880123", "-5", "口红", "100", "请填写兑换需要的积分（整数）~"},
        {"8880123", "8880123", "2147483648", "口红", "100", "请填写兑换需要的积分（整数）~"},
        {"8880123", "8880123", "30", "", "100", "请填写兑换物品~"},
        {"8880123", "8880123", "30", "口红😀", "100", "无法保存这个字符：😀"},
        {"8880123", "8880123", "100", "口红", "99", "您的积分还不够哦~"},
        {"8880123", "8880123", "1", "口红", "abc", "当前积分不是整数，请先核对当前积分。"},
        {"8880123", "8880123", "1", "口红", "12abc", "当前积分不是整数，请先核对当前积分。"},
    };
    for (const Case& c : cases) {
        FakeScreen fresh;
        // A fresh screen each round means no message or control carries over from the row before.
        screen = fresh;
        // ShowCard comes first because it also sets the entry and card boxes, which the row then
        // overwrites.
        screen.ShowCard(counter, "8880123", c.current);
        screen.SetText(role::kCardEntryBox, c.entry);
        screen.SetText(role::kCardBox, c.cardBox);
        screen.SetText(role::kRequiredPointsBox, c.required);
        screen.SetText(role::kItemBox, c.item);
        const auto before = screen.controls;

        RedeemPoints(screen, counter);

        EXPECT_EQ(screen.messages, std::vector<Message>{Refusal(c.message)}) << c.message;
        EXPECT_EQ(screen.controls, before) << c.message;
        EXPECT_EQ(Stored(), "100");
        EXPECT_EQ(dir.Read("8880123.txt"), "x");
    }
    // The "8880" row must not create a history file for the prefix.
    EXPECT_FALSE(dir.Exists("8880.txt"));
}

TEST_F(RedeemPointsTest, missingHistory_isSilent) {
    // With no history file the redemption still succeeds with the usual message and does not
    // create the file.
    std::filesystem::remove(FsPath(dir.File("8880123.txt")));
    RedeemPoints(screen, counter);
    EXPECT_EQ(screen.messages, std::vector<Message>{kSuccess});
    EXPECT_EQ(Stored(), "70");
    EXPECT_FALSE(dir.Exists("8880123.txt"));
}

TEST_F(RedeemPointsTest, failedSave_isReportedInsteadOfSuccess) {
    {
        // The fault fails the points save at its sync step. The error replaces the success
        // message, and the stored points, the current points box and the history all stay as they
        // were.
        AtomicWriteFault fault(AtomicWriteStep::Sync);
        RedeemPoints(screen, counter);
    }
    ASSERT_EQ(screen.messages.size(), 1u);
    EXPECT_EQ(screen.messages[0].text.rfind("保存失败：", 0), 0u);
    EXPECT_EQ(Stored(), "100");
    EXPECT_EQ(screen.Text(role::kCurrentPointsBox), "100");
    EXPECT_EQ(dir.Read("8880123.txt"), "x");
}

TEST_F(RedeemPointsTest, failedHistoryAppend_isToldInTheOneMessage) {
    // Skipped where testing::kFileSizeLimits says the system has no per-process file size limit.
    if (!testing::kFileSizeLimits) {
        GTEST_SKIP() << "this system keeps no file size limit of a process's own";
    }
    const std::string history(4000, 'x');
    dir.Put("8880123.txt", history);
    {
        // The limit leaves only 5 bytes past the 4000-byte history, too few for the redemption
        // line. The points are saved (70), but the history stays unchanged and the single error
        // names the file.
        const testing::FileSizeLimit full(history.size() + 5);  // no room for the history line
        RedeemPoints(screen, counter);
    }
    ASSERT_EQ(screen.messages.size(), 1u);
    EXPECT_EQ(screen.messages[0].text, "积分已经兑换，但记录没有保存：无法写入文件 " +
                                           dir.File("8880123.txt") + "：文件太大");
    EXPECT_EQ(dir.Read("8880123.txt"), history);
    EXPECT_EQ(screen.messages[0].title, "错误");
    EXPECT_EQ(Stored(), "70");
}

TEST_F(RedeemPointsTest, pointsChangedSinceTheLookUp_areRefused_writingNothing) {
    // The stored points are changed to 20 after the look-up showed 100. The redemption sees the
    // difference and refuses, writing nothing and leaving the screen as it was.
    testing::StoreItem(paths, "8880123", kPointsKey, "20");
    const auto before = screen.controls;
    RedeemPoints(screen, counter);
    EXPECT_EQ(screen.messages,
              std::vector<Message>{Refusal("这张卡的积分刚刚变过，请重新查询后再操作。")});
    EXPECT_EQ(Stored(), "20");
    EXPECT_EQ(screen.controls, before);
    EXPECT_EQ(dir.Read("8880123.txt"), "x");
}

}  // namespace
}  // namespace keppora
