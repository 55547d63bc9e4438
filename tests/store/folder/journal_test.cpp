// A sale that a crash interrupted is finished exactly once, or dropped when it never reached
// the member file: every state a kill can leave is set up here and recovered from.

#include "store/folder/journal.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/gbk.h"
#include "common/temp_run_directory.h"
#include "platform/text.h"
#include "store/folder/folder_store.h"
#include "store/folder/member_file.h"

namespace keppora {
namespace {

using testing::Gbk;

TEST(JournalTest, formatThenParse_givesTheJournalBack_andNoPrefixOfItParses) {
    const Journal journal{"8880123",
                          {{"积分", "150"}, {"姓名", "a\r\nb 3 4"}},
                          {{JournalRecord::Kind::AppendLine, "8880123.txt", 17, "+50\r\n x"},
                           {JournalRecord::Kind::ReplaceFile, "8880124.txt", 0, ""}}};
    const std::string bytes = FormatJournal(journal);
    EXPECT_EQ(ParseJournal(bytes), journal);
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_FALSE(ParseJournal(bytes.substr(0, length)).has_value()) << length;
    }
}

// A sale of 50 on 8880123 (100 to 150), planned on a history "x" and an empty ledger.
class RecoveryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.Put("vip.ini", Members("100"));
        dir.Put("8880123.txt", "x");
        dir.Put("账目明细.txt", "");
        ASSERT_TRUE(WriteJournal(paths, kSale).ok());
    }
    static std::string Members(const char* points) {
        return "[8880123]\r\n" + Gbk("积分") + "=" + points + "\r\n";
    }
    Status Recover() {
        const Result<MemberFile> members = ReadMemberFile(paths);
        EXPECT_TRUE(members.ok());
        return RecoverJournal(paths, *members);
    }

    const std::string kHistoryLine = Gbk("+50积分  当前时间：1");
    const std::string kLedgerLine = Gbk("50  当前时间：1");
    const Journal kSale{"8880123",
                        {{"积分", "150"}},
                        {{JournalRecord::Kind::AppendLine, "8880123.txt", 1, kHistoryLine},
                         {JournalRecord::Kind::AppendLine, "账目明细.txt", 0, kLedgerLine}}};
    testing::TempRunDirectory dir;
    StorePaths paths = MakeStorePaths(dir.path());
};

TEST_F(RecoveryTest, everyStateAKillLeaves_endsWithEachRecordOnce_orNone) {
    const std::string history = "x" + kHistoryLine + "\r\n";
    const std::string ledger = kLedgerLine + "\r\n";
    struct Case {
        const char* killed;
        const char* total;  // in the member file at the kill
        std::string historyAtKill, ledgerAtKill;
        std::string historyAfter, ledgerAfter;
    };
    const Case cases[] = {
        {"before the member file was replaced", "100", "x", "", "x", ""},
        {"after the member file, before the records", "150", "x", "", history, ledger},
        {"after the history line", "150", history, "", history, ledger},
        {"after both lines, before the journal went", "150", history, ledger, history, ledger},
        {"halfway through the history line", "150", history.substr(0, 5), "", history, ledger},
        {"halfway through the ledger line", "150", history, ledger.substr(0, 4), history, ledger},
    };
    for (const Case& c : cases) {
        SetUp();
        dir.Put("vip.ini", Members(c.total));
        dir.Put("8880123.txt", c.historyAtKill);
        dir.Put("账目明细.txt", c.ledgerAtKill);
        ASSERT_TRUE(Recover().ok()) << c.killed;
        // A kill during recovery, and the recovery run again, writes nothing twice.
        ASSERT_TRUE(WriteJournal(paths, kSale).ok());
        ASSERT_TRUE(Recover().ok()) << c.killed;
        EXPECT_EQ(dir.Read("8880123.txt"), c.historyAfter) << c.killed;
        EXPECT_EQ(dir.Read("账目明细.txt"), c.ledgerAfter) << c.killed;
        EXPECT_EQ(dir.Read("vip.ini"), Members(c.total)) << c.killed;
        EXPECT_FALSE(dir.Exists(".keppora.journal")) << c.killed;
    }
}

TEST_F(RecoveryTest, aFileChangedOtherwiseSince_keepsItsBytes_andGetsTheLineAtItsEnd) {
    dir.Put("vip.ini", Members("150"));
    dir.Put("8880123.txt", "y and more");
    ASSERT_TRUE(Recover().ok());
    EXPECT_EQ(dir.Read("8880123.txt"), "y and more" + kHistoryLine + "\r\n");
}

TEST_F(RecoveryTest, aJournalThatDoesNotParse_isDropped) {
    dir.Put(".keppora.journal", "keppora journal 1\ncard 7\n888");
    dir.Put("vip.ini", Members("150"));
    ASSERT_TRUE(Recover().ok());
    EXPECT_EQ(dir.Read("8880123.txt"), "x");
    EXPECT_FALSE(dir.Exists(".keppora.journal"));
}

TEST_F(RecoveryTest, aRecordThatCannotBeFinished_keepsTheJournal_andHoldsUpTheNextChange) {
    dir.Put("vip.ini", Members("150"));
    std::filesystem::remove(dir.File("账目明细.txt"));
    std::filesystem::create_directory(dir.File("账目明细.txt"));
    FolderStore store(dir.path());
    const Result<Saved> sale = store.AddPoints(
        {EntryKind::Addition, "8880123", "150", "10", {}, DateTime{2026, 1, 1, 1, 1, 1}, "k"});
    EXPECT_EQ(sale.kind(), Failure::Unavailable);
    EXPECT_EQ(sale.reason().rfind("上一笔操作的记录还没有补上：", 0), 0u) << sale.reason();
    EXPECT_TRUE(dir.Exists(".keppora.journal"));
    EXPECT_EQ(dir.Read("vip.ini"), Members("150"));

    std::filesystem::remove(dir.File("账目明细.txt"));
    dir.Put("账目明细.txt", "");
    ASSERT_TRUE(store.Recover().ok());
    EXPECT_EQ(dir.Read("账目明细.txt"), kLedgerLine + "\r\n");
    EXPECT_EQ(dir.Read("8880123.txt"), "x" + kHistoryLine + "\r\n");
}

}  // namespace
}  // namespace keppora
