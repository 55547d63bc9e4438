// A change that a crash interrupted is finished exactly once, or dropped when it never reached
// the member file: every state a kill can leave is set up here and recovered from. A journal
// that this program did not write, or that is no file at all, is set aside and told of, and
// nothing is written after it.

#include "store/folder/journal.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>

#include "common/gbk.h"
#include "common/temp_run_directory.h"
#include "platform/text.h"
#include "store/entries.h"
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
        Write(kSale);
    }
    static std::string Members(const char* points) {
        return "[8880123]\r\n" + Gbk("积分") + "=" + points + "\r\n";
    }
    Folder DataFolder() {
        Result<Folder> opened = Folder::Open(dir.path());
        EXPECT_TRUE(opened.ok()) << opened.reason();
        return std::move(opened).value();
    }
    void Write(const Journal& journal) { ASSERT_TRUE(WriteJournal(DataFolder(), journal).ok()); }
    Status Recover() {
        const Result<MemberFile> members = ReadMemberFile(paths);
        EXPECT_TRUE(members.ok());
        return RecoverJournal(DataFolder(), *members);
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
        Write(kSale);
        ASSERT_TRUE(Recover().ok()) << c.killed;
        EXPECT_EQ(dir.Read("8880123.txt"), c.historyAfter) << c.killed;
        EXPECT_EQ(dir.Read("账目明细.txt"), c.ledgerAfter) << c.killed;
        EXPECT_EQ(dir.Read("vip.ini"), Members(c.total)) << c.killed;
        EXPECT_FALSE(dir.Exists(".keppora.journal")) << c.killed;
    }
}

// The member file keeps a value as it was given, and gives it back trimmed and unquoted: an
// enrolment killed after the member file was replaced is finished all the same.
TEST_F(RecoveryTest, anEnrolmentWithBlanksOrQuotes_killedAfterTheMemberFile_isFinished) {
    const std::array<std::array<std::string, 3>, 4> values = {{
        {" 张三 ", "13800138000 ", "100"},
        {"\"李四\"", "'13900139000'", " 50"},
        {"王五", "\t137", "'20'"},
        {"'赵六 '", "\" \"", "\"0 \""},
    }};
    for (const auto& [name, phone, points] : values) {
        SCOPED_TRACE(name + "|" + phone + "|" + points);
        SetUp();
        dir.Put("vip.ini", "");
        std::filesystem::remove(FsPath(dir.File("8880123.txt")));
        const std::string history = Gbk("老顾客" + EnrolmentEntry(points) + "\r\n");
        const Journal enrolment{"8880123",
                                {{"姓名", name}, {"手机", phone}, {"积分", points}},
                                {{JournalRecord::Kind::ReplaceFile, "8880123.txt", 0, history}}};
        Write(enrolment);
        {
            Result<MemberFileWriter> writer = MemberFileWriter::Open(paths);
            ASSERT_TRUE(writer.ok());
            const std::array<MemberItem, 3> items = {
                {{kNameKey, name}, {kPhoneKey, phone}, {kPointsKey, points}}};
            ASSERT_TRUE(writer->Save("8880123", items).ok());
        }
        ASSERT_TRUE(Recover().ok());
        EXPECT_EQ(dir.Read("8880123.txt"), history);
        EXPECT_FALSE(dir.Exists(".keppora.journal"));
    }
}

TEST_F(RecoveryTest, aChangeThatLeftItsCardUnenrolled_wasNeverStored_andIsDropped) {
    dir.Put("vip.ini", "[8880123]\r\n" + Gbk("手机") + "=139\r\n");
    Write({"8880123", {{"积分", ""}}, kSale.records});
    ASSERT_TRUE(Recover().ok());
    EXPECT_EQ(dir.Read("8880123.txt"), "x");
    EXPECT_EQ(dir.Read("账目明细.txt"), "");
    EXPECT_FALSE(dir.Exists(".keppora.journal"));
}

TEST_F(RecoveryTest, aFileChangedOtherwiseSince_keepsItsBytes_andGetsTheLineAtItsEnd) {
    dir.Put("vip.ini", Members("150"));
    dir.Put("8880123.txt", "y and more");
    ASSERT_TRUE(Recover().ok());
    EXPECT_EQ(dir.Read("8880123.txt"), "y and more" + kHistoryLine + "\r\n");
}

// Journals this program cannot have written, found beside a member file that holds their
// items: each is set aside and told of once, and nothing is written after it, in the folder
// or out of it.
TEST_F(RecoveryTest, aJournalThisProgramDidNotWrite_isSetAside_toldOnce_andWritesNothing) {
    const auto sale = [&](std::string card, std::vector<std::pair<std::string, std::string>> items,
                          std::string file) {
        return FormatJournal(
            {std::move(card),
             std::move(items),
             {{JournalRecord::Kind::AppendLine, std::move(file), 0, kLedgerLine}}});
    };
    const std::string outside =
        "../" + std::filesystem::path(dir.path()).filename().string() + ".evil.txt";
    const struct {
        const char* what;
        std::string journal;
        const char* told;
    } cases[] = {
        {"cut short", FormatJournal(kSale).substr(0, 40), "内容不完整"},
        {"not a journal", "keppora journal 1\ncard 7\n888", "内容不完整"},
        {"a file out of the folder", sale("8880123", {{"积分", "150"}}, outside), outside.c_str()},
        {"another card's history", sale("8880123", {{"积分", "150"}}, "8880124.txt"),
         "8880124.txt"},
        {"the member file", sale("8880123", {{"积分", "150"}}, "vip.ini"), "vip.ini"},
        {"no items", sale("8880123", {}, "账目明细.txt"), "没有要保存的会员资料"},
        {"an item no change sets", sale("8880123", {{"密码", "x"}}, "账目明细.txt"), "密码"},
        {"a card that is a path", sale("../8880123", {{"积分", "150"}}, "账目明细.txt"), "卡号"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        dir.Put("vip.ini", Members("150"));
        dir.Put(".keppora.journal", c.journal);
        const Status first = Recover();
        EXPECT_EQ(first.kind(), Failure::Unavailable);
        EXPECT_TRUE(
            first.reason().starts_with("上一笔操作没有做完，它留下的记录 .keppora.journal "
                                       "却不能用（"))
            << first.reason();
        EXPECT_NE(first.reason().find(c.told), std::string::npos) << first.reason();
        EXPECT_NE(first.reason().find("已改名为 .keppora.journal.damaged"), std::string::npos);
        EXPECT_NE(first.reason().find("请手工补上"), std::string::npos);
        EXPECT_TRUE(Recover().ok()) << "told once";

        EXPECT_EQ(dir.Read(".keppora.journal.damaged"), c.journal);
        EXPECT_EQ(dir.Entries(),
                  (std::vector<std::string>{".keppora.journal.damaged", "8880123.txt", "vip.ini",
                                            "账目明细.txt"}));
        EXPECT_EQ(dir.Read("8880123.txt"), "x");
        EXPECT_EQ(dir.Read("账目明细.txt"), "");
        EXPECT_EQ(dir.Read("vip.ini"), Members("150"));
        EXPECT_FALSE(std::filesystem::exists(FsPath(dir.path() + ".evil.txt")));
        std::filesystem::remove(FsPath(dir.File(".keppora.journal.damaged")));
    }
}

// A journal that is no regular file is neither waited on nor read through: a FIFO would hold
// the start up for ever, a link to /dev/zero read until memory runs out, a link to a journal
// elsewhere write what another folder planned.
TEST_F(RecoveryTest, aJournalThatIsNoRegularFile_isSetAsideAtOnce_andNothingBehindItIsTouched) {
#ifndef _WIN32
    alarm(30);  // a start held up fails the test instead
#endif
    const testing::TempRunDirectory elsewhere;
    elsewhere.Put("journal", FormatJournal(kSale));
    const std::function<void()> plant[] = {
        [&] { std::filesystem::create_directory(FsPath(dir.File(".keppora.journal"))); },
#ifndef _WIN32  // FIFOs and symbolic links as any user makes them
        [&] { ASSERT_EQ(mkfifo(dir.File(".keppora.journal").c_str(), 0600), 0); },
        [&] { ASSERT_EQ(symlink("/dev/zero", dir.File(".keppora.journal").c_str()), 0); },
        [&] {
            ASSERT_EQ(
                symlink(elsewhere.File("journal").c_str(), dir.File(".keppora.journal").c_str()),
                0);
        },
#endif
    };
    for (std::size_t i = 0; i < std::size(plant); ++i) {
        SCOPED_TRACE(i);
        SetUp();
        dir.Put("vip.ini", Members("150"));
        std::filesystem::remove(FsPath(dir.File(".keppora.journal")));
        plant[i]();
        const Status first = Recover();
        EXPECT_EQ(first.kind(), Failure::Unavailable);
        EXPECT_NE(first.reason().find("却不能用"), std::string::npos) << first.reason();
        EXPECT_TRUE(Recover().ok()) << "told once";
        EXPECT_FALSE(dir.Exists(".keppora.journal"));
        EXPECT_TRUE(std::filesystem::exists(
            std::filesystem::symlink_status(dir.File(".keppora.journal.damaged"))));
        EXPECT_EQ(dir.Read("8880123.txt"), "x");
        EXPECT_EQ(dir.Read("账目明细.txt"), "");
        EXPECT_EQ(elsewhere.Read("journal"), FormatJournal(kSale));
        std::filesystem::remove(FsPath(dir.File(".keppora.journal.damaged")));
    }
#ifndef _WIN32
    alarm(0);
#endif
}

// A history or ledger that is no regular file of the folder is never written through; the
// journal stays and holds up the next change until it is mended.
TEST_F(RecoveryTest, aRecordThatCannotBeFinished_keepsTheJournal_andHoldsUpTheNextChange) {
    const testing::TempRunDirectory elsewhere;
    elsewhere.Put("ledger.txt", "");
    const std::function<void()> spoil[] = {
        [&] { std::filesystem::create_directory(FsPath(dir.File("账目明细.txt"))); },
#ifndef _WIN32
        [&] {
            std::filesystem::create_symlink(FsPath(elsewhere.File("ledger.txt")),
                                            FsPath(dir.File("账目明细.txt")));
        },
#endif
    };
    for (const std::function<void()>& spoilLedger : spoil) {
        SetUp();
        dir.Put("vip.ini", Members("150"));
        std::filesystem::remove(FsPath(dir.File("账目明细.txt")));
        spoilLedger();
        FolderStore store(dir.path());
        const Result<Saved> sale = store.AddPoints(
            {EntryKind::Addition, "8880123", "150", "10", {}, DateTime{2026, 1, 1, 1, 1, 1}, "k"});
        EXPECT_EQ(sale.kind(), Failure::Unavailable);
        EXPECT_TRUE(sale.reason().starts_with("上一笔操作的记录还没有补上：")) << sale.reason();
        EXPECT_TRUE(dir.Exists(".keppora.journal"));
        EXPECT_EQ(dir.Read("vip.ini"), Members("150"));
        EXPECT_EQ(elsewhere.Read("ledger.txt"), "");

        std::filesystem::remove(FsPath(dir.File("账目明细.txt")));
        dir.Put("账目明细.txt", "");
        ASSERT_TRUE(store.Recover().ok());
        EXPECT_EQ(dir.Read("账目明细.txt"), kLedgerLine + "\r\n");
        EXPECT_EQ(dir.Read("8880123.txt"), "x" + kHistoryLine + "\r\n");
    }
}

}  // namespace
}  // namespace keppora
