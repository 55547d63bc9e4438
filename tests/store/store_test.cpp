/*
 * Checks the store's member, history and ledger file functions byte for byte against a temporary
 * run directory. Each test gets a fresh directory from the fixture, with StorePaths built from it,
 * so no test sees another's files. Files are seeded with dir.Put and checked with dir.Read, which
 * both work on raw bytes. The store functions take and return UTF-8 text, and the files hold GBK
 * bytes with CRLF line ends.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/temp_run_directory.h"
#include "store/entries.h"
#include "store/history_file.h"
#include "store/ledger_file.h"
#include "store/member_file.h"

namespace keppora {
namespace {

// The raw bytes the files hold for these keys and values; dir.Read returns file bytes unconverted,
// so the expected contents are built from these rather than from the UTF-8 literals the store
// calls take.
const std::string kName = "\xD0\xD5\xC3\xFB";                              // 姓名
const std::string kPhone = "\xCA\xD6\xBB\xFA";                             // 手机
const std::string kPoints = "\xBB\xFD\xB7\xD6";                            // 积分
const std::string kPassword = "\xC3\xDC\xC2\xEB";                          // 密码
const std::string kZhangSan = "\xD5\xC5\xC8\xFD";                          // 张三
const std::string kRegular = "\xC0\xCF\xB9\xCB\xBF\xCD";                   // 老顾客
const std::string kStampGbk = "\xB5\xB1\xC7\xB0\xCA\xB1\xBC\xE4\xA3\xBA";  // 当前时间：

class StoreTest : public ::testing::Test {
  protected:
    // Members initialise in declaration order, so dir exists before paths is built from its path.
    testing::TempRunDirectory dir;
    StorePaths paths = MakeStorePaths(dir.path());
};

// History files are named after the card with .txt, while the member file and the ledger have
// fixed names in the run directory.
TEST_F(StoreTest, paths_areFormedFromTheRunDirectory) {
    EXPECT_EQ(paths.iniPath, dir.path() + "/vip.ini");
    EXPECT_EQ(HistoryPath(paths, "8880123"), dir.path() + "/8880123.txt");
    EXPECT_EQ(LedgerPath(paths), dir.path() + "/账目明细.txt");
}

// An enrolment followed by a sale, through the store, leaves these exact bytes.
TEST_F(StoreTest, enrolmentThenSale_leavesTheThreeFilesByteExact) {
    // The ledger must exist beforehand, because AppendLedgerEntry never creates it (see the last
    // test); without this line the final ledger append would not report appended.
    dir.Put("账目明细.txt", "");
    ASSERT_TRUE(WriteMemberItem(paths, "8880123", kNameKey, "张三").ok());
    ASSERT_TRUE(WriteMemberItem(paths, "8880123", kPhoneKey, "13800000000").ok());
    ASSERT_TRUE(WriteMemberItem(paths, "8880123", kPointsKey, "100").ok());
    // CreateHistory writes the remark with no line end, so the enrolment entry continues that
    // first line: remark, +100, the points key, one blank, CRLF.
    ASSERT_TRUE(CreateHistory(paths, "8880123", "老顾客").ok());
    ASSERT_TRUE(AppendHistoryEntry(paths, "8880123", EnrolmentEntry("100")).appended);

    // The sale rewrites the existing points value in place, so the member file still has a single
    // points line, now 150.
    ASSERT_TRUE(WriteMemberItem(paths, "8880123", kPointsKey, "150").ok());
    // The stamp text comes from the caller; this entry puts two blanks between the points and the
    // stamp, where the enrolment entry ends in one blank.
    ASSERT_TRUE(AppendHistoryEntry(paths, "8880123", AddPointsEntry("50", "当前时间：")).appended);
    ASSERT_TRUE(AppendLedgerEntry(paths, LedgerEntry("50", "当前时间：")).appended);

    // Keys stay in the order first written, each as key=value with CRLF, under one section header.
    EXPECT_EQ(dir.Read("vip.ini"), "[8880123]\r\n" + kName + "=" + kZhangSan + "\r\n" + kPhone +
                                       "=13800000000\r\n" + kPoints + "=150\r\n");
    EXPECT_EQ(dir.Read("8880123.txt"),
              kRegular + "+100" + kPoints + " \r\n+50" + kPoints + "  " + kStampGbk + "\r\n");
    EXPECT_EQ(dir.Read("账目明细.txt"), "50  " + kStampGbk + "\r\n");
}

TEST_F(StoreTest, memberItems_missingReadEmpty_andAdminSectionIsShared) {
    // With no member file yet, an absent item reads as empty text rather than as an error.
    EXPECT_EQ(ReadMemberItem(paths, "8880123", kNameKey).text, "");
    // The admin section holding the password is an ordinary section, so writing points there
    // appends a line after the password instead of adding a section.
    dir.Put("vip.ini", "[999999]\r\n" + kPassword + "=abc\r\n");
    ASSERT_TRUE(WriteMemberItem(paths, "999999", kPointsKey, "5").ok());
    EXPECT_EQ(ReadMemberItem(paths, "999999", kPointsKey).text, "5");
    EXPECT_EQ(dir.Read("vip.ini"), "[999999]\r\n" + kPassword + "=abc\r\n" + kPoints + "=5\r\n");
    EXPECT_TRUE(PasswordMatches(paths, "abc"));
}

TEST_F(StoreTest, password_isComparedByExactBytes) {
    // With no member file no password is stored and only the empty string matches.
    EXPECT_TRUE(PasswordMatches(paths, "")) << "no member file: the empty password";
    EXPECT_FALSE(PasswordMatches(paths, "x"));
    // The stored value has a trailing blank and ends in two GBK bytes. The checks below show that
    // case matters and the trailing blank is trimmed. They also show the input is encoded to GBK
    // before comparing, so text with a character GBK cannot hold never matches.
    dir.Put("vip.ini", "[999999]\r\n" + kPassword + "=Ab \xD5\xC5\r\n");
    EXPECT_FALSE(PasswordMatches(paths, "Ab"));
    EXPECT_FALSE(PasswordMatches(paths, "ab \xE5\xBC\xA0"));
    EXPECT_FALSE(PasswordMatches(paths, "Ab 张😀"));
    EXPECT_TRUE(PasswordMatches(paths, "Ab 张"))
        << "the stored value is trimmed like any INI value";
    // An undecodable stored byte is not turned into the replacement character for comparison, so
    // even that character's UTF-8 bytes fail.
    dir.Put("vip.ini", "[999999]\r\n" + kPassword + "=\xFF\r\n");
    EXPECT_FALSE(PasswordMatches(paths, "\xEF\xBF\xBD")) << "an undecodable byte matches nothing";
}

TEST_F(StoreTest, readHistory_tellsMissingEmptyAndUnreadableApart) {
    EXPECT_EQ(ReadHistory(paths, "1").state, HistoryState::MissingOrEmpty);
    // An empty file reports the same state as a missing one.
    dir.Put("1.txt", "");
    EXPECT_EQ(ReadHistory(paths, "1").state, HistoryState::MissingOrEmpty);
    // The read converts to UTF-8 and puts the UTF-8 replacement character in place of the
    // undecodable byte, so the whole read still succeeds with state Read.
    dir.Put("1.txt", kRegular + "+5" + kPoints + " \r\n\xFF\r\n");
    const History read = ReadHistory(paths, "1");
    EXPECT_EQ(read.state, HistoryState::Read);
    EXPECT_EQ(read.text, "老顾客+5积分 \r\n\xEF\xBF\xBD\r\n");
    // A directory at the history path makes the read fail, which must be told apart from absence
    // and must carry a reason.
    std::filesystem::create_directory(dir.File("2.txt"));  // exists, but cannot be read
    const History unreadable = ReadHistory(paths, "2");
    EXPECT_EQ(unreadable.state, HistoryState::Unreadable);
    EXPECT_FALSE(unreadable.status.reason().empty());
}

TEST_F(StoreTest, createHistory_replacesWholeFile_andRefusesTextGbkCannotHold) {
    dir.Put("1.txt", "old and longer");
    // The new remark is shorter than the old content and the check expects exactly its bytes, so
    // the file is truncated rather than overwritten in place.
    ASSERT_TRUE(CreateHistory(paths, "1", "未找到原始备注").ok());
    EXPECT_EQ(dir.Read("1.txt"), "\xCE\xB4\xD5\xD2\xB5\xBD\xD4\xAD\xCA\xBC\xB1\xB8\xD7\xA2");
    // The refusal names the first character that cannot be encoded and writes nothing: the file
    // keeps the 14 bytes of the previous remark.
    const Status refused = CreateHistory(paths, "1", "好😀");
    EXPECT_EQ(refused.reason(), "无法保存这个字符：😀");
    EXPECT_EQ(dir.Read("1.txt").size(), 14u);
}

TEST_F(StoreTest, appends_missingFileIsSilentNoOp_failureIsReported) {
    // Appending to a history that does not exist returns appended false with an ok status, and no
    // file is created.
    const Append missing = AppendHistoryEntry(paths, "1", "x");
    EXPECT_FALSE(missing.appended);
    EXPECT_TRUE(missing.status.ok());
    EXPECT_FALSE(dir.Exists("1.txt"));
    const Append noLedger = AppendLedgerEntry(paths, "x");
    EXPECT_TRUE(noLedger.status.ok());
    EXPECT_FALSE(dir.Exists("账目明细.txt")) << "the ledger is never created";

    // A directory where the ledger should be counts as existing but cannot be written, so the
    // append reports a not-ok status rather than the silent no-op of a missing file.
    std::filesystem::create_directory(dir.File("账目明细.txt"));  // exists, cannot be written
    const Append failed = AppendLedgerEntry(paths, "x");
    EXPECT_FALSE(failed.appended);
    EXPECT_FALSE(failed.status.ok());
}

}  // namespace
}  // namespace keppora
