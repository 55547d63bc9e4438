/*
 * Tests UndoLastEntry on a folder store after an addition or a redemption at the counter. SetUp
 * writes vip.ini with 100 points for 张三, a history and an empty ledger, shows the card, and sets
 * the clock to At(1). TakeBack answers yes at At(2), so the original and opposite entries differ
 * by their stamps. A take-back asks first, rewrites vip.ini to the total before the entry, and
 * appends an opposite line to the history; for additions it also appends one to 账目明细.txt. The last
 * test checks that a failing daily backup is told once a day while additions still succeed.
 */
#include "counter/undo_last_entry.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/atomic_write_fault.h"
#include "common/member_items.h"
#include "common/temp_run_directory.h"
#include "counter/add_points.h"
#include "counter/fake_screen.h"
#include "counter/redeem_points.h"
#include "platform/atomic_write.h"

namespace keppora {
namespace {

using testing::FakeScreen;
using testing::Message;
using testing::Refusal;

// Member keys and values are kept as GBK bytes, because the files are compared byte for byte.
const std::string kName = "\xD0\xD5\xC3\xFB";                           // 姓名
const std::string kPoints = "\xBB\xFD\xB7\xD6";                         // 积分
const std::string kZhangSan = "\xD5\xC5\xC8\xFD";                       // 张三
const std::string kItem = "\xCE\xEF\xC6\xB7\xA3\xBA";                   // 物品：
const std::string kLipstick = "\xBF\xDA\xBA\xEC";                       // 口红
const std::string kTakeBack = "\xB3\xB7\xCF\xFA";                       // 撤销
const std::string kStamp = "\xB5\xB1\xC7\xB0\xCA\xB1\xBC\xE4\xA3\xBA";  // 当前时间：
const std::string kRegular = "\xC0\xCF\xB9\xCB\xBF\xCD";                // 老顾客
const Message kTookBack = testing::Told("撤销成功！", "成功");

class UndoLastEntryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.Put("vip.ini", kMembers);
        dir.Put("8880123.txt", kRegular);
        dir.Put("账目明细.txt", "");
        // The name box is set before ShowCard, which copies it into counter.shown, so the question
        // can name 张三.
        screen.SetText(role::kNameBox, "张三");
        screen.ShowCard(counter, "8880123", "100");
        counter.clock = [] { return testing::At(1); };
    }
    void Add(const char* points) {
        // The entry box is typed again before each addition, so every call starts from the same
        // card whatever the previous one left there.
        screen.SetText(role::kCardEntryBox, "8880123");
        screen.SetText(role::kPointsToAddBox, points);
        AddPoints(screen, counter);
    }
    void Redeem(const char* points) {
        screen.SetText(role::kRequiredPointsBox, points);
        screen.SetText(role::kItemBox, "口红");
        RedeemPoints(screen, counter);
    }
    // Takes back the last entry, answering the question with yes, at a later time stamp.
    void TakeBack() {
        // Messages are cleared so a test sees only the question and what the take-back told after
        // it.
        screen.messages.clear();
        // Answering yes makes Ask return true, so UndoLastEntry goes on to write.
        screen.answer = true;
        counter.clock = [] { return testing::At(2); };
        UndoLastEntry(screen, counter);
    }
    std::string Stored() { return testing::StoredItem(paths, "8880123", kPointsKey); }

    // The whole vip.ini is expected back byte for byte after a take-back restores the total.
    const std::string kMembers =
        "[8880123]\r\n" + kName + "=" + kZhangSan + "\r\n" + kPoints + "=100\r\n";
    testing::TempRunDirectory dir;
    testing::CounterOnFolder shop{dir.path()};
    Counter& counter = shop.counter;
    const StorePaths& paths = shop.paths;
    FakeScreen screen;
};

TEST_F(UndoLastEntryTest, takingBackAnAddition_restoresTheTotal_andRecordsItInBothLayouts) {
    Add("50");
    TakeBack();
    EXPECT_EQ(
        screen.messages,
        (std::vector<Message>{
            {"撤销 8880123 张三 刚才的 +50 积分吗？", MessageKind::Question, "撤销"}, kTookBack}));
    // Restoring 100 writes the same bytes SetUp put there, so the file keeps its layout.
    EXPECT_EQ(dir.Read("vip.ini"), kMembers);
    EXPECT_EQ(dir.Read("8880123.txt"),
              kRegular + "+50" + kPoints + "  " + testing::StampGbk(1) + "\r\n" + "-50 " + kItem +
                  kTakeBack + "\xBC\xD3\xB7\xD6" + testing::StampGbk(2) + "\r\n");  // 加分
    // The ledger gets a pair of lines: "50" at At(1), then "-50" at At(2).
    EXPECT_EQ(dir.Read("账目明细.txt"),
              "50  " + testing::StampGbk(1) + "\r\n-50  " + testing::StampGbk(2) + "\r\n");
    // The card is shown as a look-up shows it, ready for the next addition.
    EXPECT_EQ(screen.Text(role::kCardEntryBox), "8880123");
    EXPECT_EQ(screen.Text(role::kPointsBanner), "100");
    EXPECT_EQ(screen.Text(role::kCurrentPointsBox), "100");
    EXPECT_NE(screen.Text(role::kHistoryBox).find("撤销加分"), std::string::npos);
}

// A redemption writes no ledger line, and neither does taking it back, so the ledger stays empty.
TEST_F(UndoLastEntryTest, takingBackARedemption_restoresTheTotal_andWritesNoLedgerLine) {
    Redeem("30");
    TakeBack();
    EXPECT_EQ(
        screen.messages,
        (std::vector<Message>{
            {"撤销 8880123 张三 刚才的 -30 积分吗？", MessageKind::Question, "撤销"}, kTookBack}));
    EXPECT_EQ(dir.Read("vip.ini"), kMembers);
    // The opposite of "-30 物品：口红" is a "+30 积分" line stamped At(2) and marked as a taken-back
    // redemption.
    EXPECT_EQ(dir.Read("8880123.txt"),
              kRegular + "-30 " + kItem + kLipstick + testing::StampGbk(1) + "\r\n" + "+30" +
                  kPoints + "  " + testing::StampGbk(2) + "\xA3\xA8" + kTakeBack +
                  "\xB6\xD2\xBB\xBB\xA3\xA9\r\n");  // （撤销兑换）
    EXPECT_EQ(dir.Read("账目明细.txt"), "");
}

// Points typed with a sign, blanks or a leading zero are taken back as plain numbers, so the
// opposite entry keeps its layout.
class UndoTypedPointsTest : public UndoLastEntryTest,
                            public ::testing::WithParamInterface<const char*> {};

// Each typed form ("+50", " 50 ", "050") was added as 50. The question and both opposite lines
// show -50 and +50, and the total returns to 100.
TEST_P(UndoTypedPointsTest, takenBackAsThePlainNumber) {
    Add(GetParam());
    TakeBack();
    ASSERT_EQ(screen.messages.size(), 2u);
    EXPECT_EQ(screen.messages[0].text, "撤销 8880123 张三 刚才的 +50 积分吗？");
    const std::string history = dir.Read("8880123.txt");
    EXPECT_TRUE(history.ends_with("\r\n-50 " + kItem + kTakeBack + "\xBC\xD3\xB7\xD6" +
                                  testing::StampGbk(2) + "\r\n"));
    EXPECT_TRUE(dir.Read("账目明细.txt").ends_with("\r\n-50  " + testing::StampGbk(2) + "\r\n"));
    EXPECT_EQ(Stored(), "100");
}

INSTANTIATE_TEST_SUITE_P(AsTyped, UndoTypedPointsTest, ::testing::Values("+50", " 50 ", "050"));

// 100 + 50 + 7 = 157. The take-back removes only the 7, giving 150, and a second take-back finds
// nothing left to undo.
TEST_F(UndoLastEntryTest, onlyTheLastEntry_andOnlyOnce) {
    Add("50");
    Add("7");
    TakeBack();
    EXPECT_EQ(Stored(), "150");
    TakeBack();
    EXPECT_EQ(screen.messages,
              (std::vector<Message>{testing::Told("没有可以撤销的操作。", "撤销")}));
    EXPECT_EQ(Stored(), "150");
}

TEST_F(UndoLastEntryTest, nothingToTakeBack_orNo_changesNothing) {
    // With nothing done yet, the only message is the notice and nothing is asked.
    TakeBack();
    EXPECT_EQ(screen.messages,
              (std::vector<Message>{testing::Told("没有可以撤销的操作。", "撤销")}));

    Add("50");
    const std::string history = dir.Read("8880123.txt");
    screen.messages.clear();
    // A No leaves the total at 150 and the history untouched, and the entry stays to be taken back
    // by a later yes.
    screen.answer = false;
    UndoLastEntry(screen, counter);
    EXPECT_EQ(screen.messages.size(), 1u) << "only the question";
    EXPECT_EQ(Stored(), "150");
    EXPECT_EQ(dir.Read("8880123.txt"), history);
    TakeBack();
    EXPECT_EQ(Stored(), "100") << "still there to take back after a No";
}

TEST_F(UndoLastEntryTest, pointsChangedSince_areNeverOverwritten) {
    Add("50");
    // The total is now 155 rather than the 150 the addition left, so the take-back refuses rather
    // than write 100 over it.
    testing::StoreItem(paths, "8880123", kPointsKey, "155");  // another counter's sale
    const std::string history = dir.Read("8880123.txt");
    TakeBack();
    ASSERT_EQ(screen.messages.size(), 2u);
    EXPECT_EQ(screen.messages[1], Refusal("这张卡的积分已经变过，不能撤销。"));
    EXPECT_EQ(Stored(), "155");
    EXPECT_EQ(dir.Read("8880123.txt"), history);
}

TEST_F(UndoLastEntryTest, failedSave_leavesEverythingAsItWas_andTheEntryToTakeBackLater) {
    Add("50");
    const std::string members = dir.Read("vip.ini");
    const std::string history = dir.Read("8880123.txt");
    const std::string ledger = dir.Read("账目明细.txt");
    {
        // The fault fails the rename step. All three files must equal their earlier bytes, and the
        // entry is still there, so the next take-back restores 100.
        AtomicWriteFault fault(AtomicWriteStep::Rename);
        TakeBack();
    }
    ASSERT_EQ(screen.messages.size(), 2u);
    EXPECT_EQ(screen.messages[1].text.rfind("保存失败：", 0), 0u);
    EXPECT_EQ(dir.Read("vip.ini"), members);
    EXPECT_EQ(dir.Read("8880123.txt"), history);
    EXPECT_EQ(dir.Read("账目明细.txt"), ledger);
    TakeBack();
    EXPECT_EQ(Stored(), "100");
}

// A backup that fails must not stop the counter: the cashier hears of it once a day.
TEST(DailyBackupAtTheCounterTest, aFailingBackup_isToldOnce_andTheSalesGoOn) {
    testing::TempRunDirectory dir;
    testing::CounterOnFolder shop{dir.path()};
    Counter& counter = shop.counter;
    const StorePaths& paths = shop.paths;
    // This removes the backup folder CounterOnFolder made for today, then puts a file at its path
    // so no backup can be made.
    std::filesystem::remove_all(FsPath(dir.path() + "/备份"));
    dir.Put("vip.ini", "[8880123]\r\n\xBB\xFD\xB7\xD6=100\r\n");
    dir.Put("备份", "a file where the folder should be");
    FakeScreen screen;
    screen.ShowCard(counter, "8880123", "100");
    for (const char* points : {"1", "2"}) {
        screen.SetText(role::kCardEntryBox, "8880123");
        screen.SetText(role::kPointsToAddBox, points);
        AddPoints(screen, counter);
    }
    // The backup failure comes first and only once, before the first addition's success. Both
    // additions are saved: 100 + 1 + 2 = 103.
    ASSERT_EQ(screen.messages.size(), 3u);
    EXPECT_EQ(screen.messages[0].text.rfind("备份失败：", 0), 0u) << screen.messages[0].text;
    EXPECT_EQ(screen.messages[0].title, "错误");
    EXPECT_EQ(screen.messages[1].text, "添加积分成功！");
    EXPECT_EQ(screen.messages[2].text, "添加积分成功！");
    EXPECT_EQ(testing::StoredItem(paths, "8880123", kPointsKey), "103");

    // A later date counts as a new day, so that day's first addition tells the backup failure
    // again.
    counter.clock = [] { return DateTime{2030, 1, 2, 9, 0, 0}; };  // the next day's first sale
    screen.messages.clear();
    screen.SetText(role::kCardEntryBox, "8880123");
    screen.SetText(role::kPointsToAddBox, "1");
    AddPoints(screen, counter);
    ASSERT_EQ(screen.messages.size(), 2u);
    EXPECT_EQ(screen.messages[0].text.rfind("备份失败：", 0), 0u) << "told again the next day";
}

}  // namespace
}  // namespace keppora
