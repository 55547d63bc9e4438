/*
 * Tests AddPoints through a FakeScreen on a counter over a fresh run directory. Each test starts
 * with card 8880123 stored at 100 and shown as looked up, a history file holding "x", and an empty
 * ledger. Tests check the one message shown, the stored total, both files and the boxes after a
 * sale, a refusal, or a failure. AtomicWriteFault and FileSizeLimit inject the failures, and their
 * scope ends before results are read.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "common/atomic_write_fault.h"
#include "common/file_size_limit.h"
#include "common/member_items.h"
#include "common/temp_run_directory.h"
#include "counter/add_points.h"
#include "counter/fake_screen.h"
#include "platform/atomic_write.h"
#include "platform/file_lock.h"
#include "store/folder/member_file.h"

namespace keppora {
namespace {

using testing::FakeScreen;
using testing::Message;
using testing::Refusal;

// Raw bytes as they sit in the files; each history line for a sale carries kPointsGbk after the
// typed points.
const std::string kPointsGbk = "\xBB\xFD\xB7\xD6";                         // 积分
const std::string kStampGbk = "\xB5\xB1\xC7\xB0\xCA\xB1\xBC\xE4\xA3\xBA";  // 当前时间：

class AddPointsTest : public ::testing::Test {
  protected:
    // Showing the card marks it as looked up at 100. The ledger and history exist so that anything
    // appended to them shows.
    void SetUp() override {
        dir.Put("账目明细.txt", "");
        dir.Put("8880123.txt", "x");
        testing::StoreItem(paths, "8880123", kPointsKey, "100");
        screen.ShowCard(counter, "8880123", "100");
    }
    std::string Stored() { return testing::StoredItem(paths, "8880123", kPointsKey); }

    // Members are built in declaration order, so the folder exists before shop opens on its path,
    // and it is removed only after shop is gone.
    testing::TempRunDirectory dir;
    testing::CounterOnFolder shop{dir.path()};
    Counter& counter = shop.counter;
    const StorePaths& paths = shop.paths;
    FakeScreen screen;
};

TEST_F(AddPointsTest, sale_storesAndShowsTotal_recordsBoth_andReadiesNextCard) {
    screen.SetText(role::kPointsToAddBox, "50");
    // Stamps are fixed at 1. The message callback moves the clock to 2, so any record written
    // after the message would carry a different stamp and fail the final checks.
    counter.clock = [] { return testing::At(1); };
    // The history gets "+50", the points word and the stamp after its "x"; the ledger gets only
    // the number and the stamp.
    const std::string history = "x+50" + kPointsGbk + "  " + testing::StampGbk(1) + "\r\n";
    const std::string ledger = "50  " + testing::StampGbk(1) + "\r\n";
    // The records are on disk before the cashier hears of the sale.
    screen.whileMessageShows = [&] {
        EXPECT_EQ(dir.Read("8880123.txt"), history);
        EXPECT_EQ(dir.Read("账目明细.txt"), ledger);
        counter.clock = [] { return testing::At(2); };
    };

    AddPoints(screen, counter);

    EXPECT_EQ(screen.messages, (std::vector<Message>{testing::Told("添加积分成功！", "成功")}));
    EXPECT_EQ(Stored(), "150");
    EXPECT_EQ(screen.Text(role::kPointsBanner), "150");
    EXPECT_EQ(screen.Text(role::kCurrentPointsBox), "150");
    EXPECT_EQ(dir.Read("8880123.txt"), history);
    EXPECT_EQ(dir.Read("账目明细.txt"), ledger);
    // After a sale the add box is cleared, and focus moves to the card entry, left holding "8880".
    EXPECT_EQ(screen.Text(role::kPointsToAddBox), "");
    EXPECT_EQ(screen.Text(role::kCardEntryBox), "8880");
    EXPECT_EQ(screen.focus, role::kCardEntryBox);
}

TEST_F(AddPointsTest, pointsAsTyped_goIntoEntries_whileTheTotalMovesByTheirValue) {
    struct Case {
        const char* typed;
        const char* shown;  // the current total on screen
        const char* total;
    };
    // The typed text goes into the history as it stands, " 50 " and "+0" included, while the total
    // moves by its value. So 100 + 50 gives 150, 100 − 30 gives 70, an empty total counts as 0 so
    // 10 gives 10, and the last case lands exactly on the 32-bit minimum, which is still in range.
    for (const Case& c :
         {Case{" 50 ", "100", "150"}, Case{"-30", "100", "70"}, Case{"+0", "100", "100"},
          Case{"10", "", "10"}, Case{"10", "7", "17"}, Case{"-2147483648", "0", "-2147483648"}}) {
        // Calling SetUp again resets the files and the card before each case.
        SetUp();
        testing::StoreItem(paths, "8880123", kPointsKey, c.shown);
        screen.ShowCard(counter, "8880123", c.shown);
        screen.SetText(role::kPointsToAddBox, c.typed);
        AddPoints(screen, counter);
        EXPECT_EQ(Stored(), c.total) << c.typed << " on " << c.shown;
        EXPECT_EQ(dir.Read("8880123.txt"),
                  "x+" + std::string(c.typed) + kPointsGbk + "  " + testing::StampGbk(1) + "\r\n")
            << c.typed;
        dir.Put("8880123.txt", "x");
    }
}

TEST_F(AddPointsTest, refusals_comeInOrder_andChangeNothing) {
    struct Case {
        const char* entry;
        const char* lookedUp;  // the card the last look-up showed; none when empty
        const char* points;
        const char* current;
        const char* message;
    };
    // Cases are in the order the checks run: empty points, the card entry, a match with the
    // look-up, parsing, range, then the stored total. "2147483648" does not fit in 32 bits, so it
    // is not an integer, while 2147483647 + 1 overflows only in the sum and gets the range
    // message.
    const Case cases[] = {
        {"8880", "8880123", "", "100", "貌似你什么也没填写哦~"},
        {"8880", "8880123", "50", "100", "卡号都没填，怎么加分！"},
        {"", "", "50", "100", "卡号都没填，怎么加分！"},
        {"8880124", "8880123", "50", "100", "请先查询该卡号，再操作积分！"},
        {"8880123", "", "50", "100", "请先查询该卡号，再操作积分！"},
        {"8880123", "8880123", "abc", "100", "积分只能填写整数哦~"},
        {"8880123", "8880123", "1.5", "100", "积分只能填写整数哦~"},
        {"8880123", "8880123", " ", "100", "积分只能填写整数哦~"},
        {"8880123", "8880123", "2147483648", "100", "积分只能填写整数哦~"},
        {"8880123", "8880123", "1", "2147483647", "积分超出范围，无法保存！"},
        {"8880123", "8880123", "-1", "-2147483648", "积分超出范围，无法保存！"},
        // A stored total that is no number is never silently replaced.
        {"8880123", "8880123", "5", "12abc", "当前积分不是整数，请先核对当前积分。"},
        {"8880123", "8880123", "5", "99999999999", "当前积分不是整数，请先核对当前积分。"},
        {"8880123", "8880123", "5", "\xEF\xBF\xBD", "当前积分不是整数，请先核对当前积分。"},
        {"8880123", "8880123", "5", "1.5", "当前积分不是整数，请先核对当前积分。"},
    };
    for (const Case& c : cases) {
        FakeScreen fresh;
        // A fresh screen drops the previous case's messages and controls.
        screen = fresh;
        screen.ShowCard(counter, "8880123", c.current);
        screen.SetText(role::kCardEntryBox, c.entry);
        // An empty look-up clears counter.shown; otherwise only the shown card number is changed.
        if (*c.lookedUp == '\0') {
            counter.shown.reset();
        } else {
            counter.shown->card = c.lookedUp;
        }
        screen.SetText(role::kPointsToAddBox, c.points);
        screen.focus = "elsewhere";
        // The snapshot proves that a refusal changes no control.
        const auto before = screen.controls;

        AddPoints(screen, counter);

        EXPECT_EQ(screen.messages, std::vector<Message>{Refusal(c.message)}) << c.points;
        EXPECT_EQ(screen.controls, before) << c.message;
        EXPECT_EQ(screen.focus, "elsewhere");
        EXPECT_EQ(Stored(), "100");
        EXPECT_EQ(dir.Read("8880123.txt"), "x");
        EXPECT_EQ(dir.Read("账目明细.txt"), "");
    }
}

// The stored total is the base of every change: a CurrentPointsBox typed over (cleared, or
// mistyped) would otherwise replace what the member had.
TEST_F(AddPointsTest, editedCurrentPoints_areRefused_andTheStoredTotalKept) {
    // Each value differs from the stored text, so even " 100", which holds the same number, is
    // refused.
    for (const char* edited : {"0", "", "1000", " 100"}) {
        screen.messages.clear();
        screen.SetText(role::kCurrentPointsBox, edited);
        screen.SetText(role::kPointsToAddBox, "10");
        AddPoints(screen, counter);
        EXPECT_EQ(screen.messages,
                  std::vector<Message>{Refusal("当前积分和会员记录不一样，请重新查询后再操作。")})
            << edited;
        EXPECT_EQ(Stored(), "100");
        EXPECT_EQ(dir.Read("8880123.txt"), "x");
        EXPECT_EQ(dir.Read("账目明细.txt"), "");
    }
}

TEST_F(AddPointsTest, missingHistoryAndLedger_areSilent_andNeverCreated) {
    std::filesystem::remove(FsPath(dir.File("8880123.txt")));
    std::filesystem::remove(FsPath(dir.File("账目明细.txt")));
    screen.SetText(role::kPointsToAddBox, "5");
    AddPoints(screen, counter);
    EXPECT_EQ(screen.messages, (std::vector<Message>{testing::Told("添加积分成功！", "成功")}));
    EXPECT_EQ(Stored(), "105");
    EXPECT_FALSE(dir.Exists("8880123.txt"));
    EXPECT_FALSE(dir.Exists("账目明细.txt"));
}

TEST_F(AddPointsTest, failedMemberFileSave_isReported_andNothingElseHappens) {
    screen.SetText(role::kPointsToAddBox, "50");
    {
        // Saving the member file fails at the rename. The stored total stays at 100 and the add
        // box keeps its 50 for another try.
        AtomicWriteFault fault(AtomicWriteStep::Rename);
        AddPoints(screen, counter);
    }
    ASSERT_EQ(screen.messages.size(), 1u);
    EXPECT_EQ(screen.messages[0].text.rfind("保存失败：", 0), 0u) << screen.messages[0].text;
    EXPECT_EQ(screen.messages[0].title, "错误");
    EXPECT_EQ(Stored(), "100");
    EXPECT_EQ(screen.Text(role::kPointsToAddBox), "50") << "kept for another try";
    EXPECT_EQ(dir.Read("8880123.txt"), "x");
    EXPECT_EQ(dir.Read("账目明细.txt"), "");
}

TEST_F(AddPointsTest, failedRecord_isToldInTheOneMessage_andThePointsStayAdded) {
    // Without per-process file size limits this failure cannot be made, so the test is skipped.
    if (!testing::kFileSizeLimits) {
        GTEST_SKIP() << "this system keeps no file size limit of a process's own";
    }
    const std::string ledger(4000, 'x');
    dir.Put("账目明细.txt", ledger);
    screen.SetText(role::kPointsToAddBox, "50");
    {
        // The limit leaves 5 bytes beyond the ledger, fewer than a ledger line needs. The shorter
        // history still fits, so only the ledger write fails.
        const testing::FileSizeLimit full(ledger.size() + 5);  // no room for the ledger line
        AddPoints(screen, counter);
    }
    ASSERT_EQ(screen.messages.size(), 1u);
    EXPECT_EQ(screen.messages[0].text, "积分已经加上，但记录没有保存：无法写入文件 " +
                                           dir.File("账目明细.txt") + "：文件太大");
    EXPECT_EQ(dir.Read("账目明细.txt"), ledger);
    EXPECT_EQ(screen.messages[0].title, "错误");
    EXPECT_EQ(Stored(), "150");
    EXPECT_NE(dir.Read("8880123.txt"), "x") << "the history got its entry";
    EXPECT_EQ(screen.Text(role::kCardEntryBox), "8880") << "ready for the next card";
}

// Another counter or program changed the card since the look-up: the total computed from
// the screen would overwrite that change.
TEST_F(AddPointsTest, pointsChangedSinceTheLookUp_areRefused_writingNothing) {
    // The stored total moves to 120 while the screen still shows 100.
    testing::StoreItem(paths, "8880123", kPointsKey, "120");
    screen.SetText(role::kPointsToAddBox, "50");
    const auto before = screen.controls;
    // Another program never waits on the cashier: the member file is let go before the message.
    bool lockFreeDuringMessage = false;
    // A zero-wait lock during the message succeeds only if AddPoints released the member file
    // first.
    screen.whileMessageShows = [&] {
        lockFreeDuringMessage =
            LockFile(paths.memberFileLockPath, std::chrono::milliseconds(0)).ok();
    };
    AddPoints(screen, counter);
    EXPECT_TRUE(lockFreeDuringMessage);
    EXPECT_EQ(screen.messages,
              std::vector<Message>{Refusal("这张卡的积分刚刚变过，请重新查询后再操作。")});
    EXPECT_EQ(Stored(), "120");
    EXPECT_EQ(screen.controls, before);
    EXPECT_EQ(dir.Read("8880123.txt"), "x");
    EXPECT_EQ(dir.Read("账目明细.txt"), "");
}

TEST_F(AddPointsTest, unreadableMemberFile_isTold_andNothingChanges) {
    std::filesystem::remove(FsPath(dir.File("vip.ini")));
    // A folder named vip.ini stands where the member file is read, so reading it fails.
    std::filesystem::create_directory(FsPath(dir.File("vip.ini")));
    screen.SetText(role::kPointsToAddBox, "50");
    const auto before = screen.controls;
    AddPoints(screen, counter);
    ASSERT_EQ(screen.messages.size(), 1u);
    EXPECT_EQ(screen.messages[0].text.rfind("无法读取会员文件：", 0), 0u);
    EXPECT_EQ(screen.messages[0].title, "错误");
    EXPECT_EQ(screen.controls, before);
    EXPECT_EQ(dir.Read("8880123.txt"), "x");
    EXPECT_EQ(dir.Read("账目明细.txt"), "");
}

}  // namespace
}  // namespace keppora
