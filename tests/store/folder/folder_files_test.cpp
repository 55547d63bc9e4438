/*
 * Tests the folder store's files directly: path building, reading through MemberFile, saving and
 * locking through MemberFileWriter, and history reads and rewrites. It also checks the exact bytes
 * that FolderStore's enrolments and sales leave behind. Members() reads the member file again on
 * each call, and Save() opens a new writer each time, so every check sees what is on disk. The
 * constants spell item keys and the time stamp as the raw bytes the files hold.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>

#include "common/temp_run_directory.h"
#include "platform/file_lock.h"
#include "store/folder/folder_store.h"
#include "store/folder/history_file.h"
#include "store/folder/member_file.h"

namespace keppora {
namespace {

const std::string kName = "\xD0\xD5\xC3\xFB";             // 姓名
const std::string kPhone = "\xCA\xD6\xBB\xFA";            // 手机
const std::string kPoints = "\xBB\xFD\xB7\xD6";           // 积分
const std::string kPassword = "\xC3\xDC\xC2\xEB";         // 密码
const std::string kZhangSan = "\xD5\xC5\xC8\xFD";         // 张三
const std::string kRegular = "\xC0\xCF\xB9\xCB\xBF\xCD";  // 老顾客
const DateTime kTime{2026, 12, 13, 13, 28, 45};
// 当前时间：2026年12月13日13时28分45秒
const std::string kStampGbk =
    "\xB5\xB1\xC7\xB0\xCA\xB1\xBC\xE4\xA3\xBA"
    "2026\xC4\xEA"
    "12\xD4\xC2"
    "13\xC8\xD5"
    "13\xCA\xB1"
    "28\xB7\xD6"
    "45\xC3\xEB";

class StoreTest : public ::testing::Test {
  protected:
    MemberFile Members() {
        Result<MemberFile> read = ReadMemberFile(paths);
        EXPECT_TRUE(read.ok()) << read.reason();
        // On a failed read it records a non-fatal failure and returns an empty MemberFile, so the
        // test can go on.
        return read.ok() ? std::move(read).value() : MemberFile();
    }
    Status Save(std::string_view card, std::span<const MemberItem> items) {
        // The writer lives only for this call, so the member file lock is released between saves.
        Result<MemberFileWriter> writer = MemberFileWriter::Open(paths);
        if (!writer.ok()) {
            return writer.status();
        }
        return writer->Save(card, items);
    }

    testing::TempRunDirectory dir;
    StorePaths paths = MakeStorePaths(dir.path());
};

TEST_F(StoreTest, paths_areFormedFromTheDataFolder) {
    // With the system's separator ('/' on Linux, '\\' on Windows), as messages show them.
    const char separator = system_files::PathSeparator();
    EXPECT_EQ(paths.iniPath, dir.path() + separator + "vip.ini");
    EXPECT_EQ(paths.ledgerPath, dir.path() + separator + "账目明细.txt");
    EXPECT_EQ(HistoryPath(paths, "8880123"), dir.path() + separator + "8880123.txt");
}

// An enrolment followed by a sale, through the store, leaves these exact bytes.
TEST_F(StoreTest, enrolmentThenSale_leavesTheThreeFilesByteExact) {
    dir.Put("账目明细.txt", "");
    FolderStore store(dir.path());
    const Result<Saved> enrolled =
        store.Enrol({"8880123", "张三", "13800000000", "100", "老顾客", "k1"});
    ASSERT_TRUE(enrolled.ok() && enrolled->records.ok()) << enrolled.reason();
    const Result<Saved> sold =
        store.AddPoints({EntryKind::Addition, "8880123", "100", "50", {}, kTime, "k2"});
    ASSERT_TRUE(sold.ok() && sold->records.ok()) << sold.reason();

    // Enrolling with 100 and then selling 50 gives 150. The items follow in the order name, phone,
    // points.
    EXPECT_EQ(dir.Read("vip.ini"), "[8880123]\r\n" + kName + "=" + kZhangSan + "\r\n" + kPhone +
                                       "=13800000000\r\n" + kPoints + "=150\r\n");
    // The history begins with the remark, then the enrolment line without a stamp, then the sale
    // line with one. The ledger gets the sale alone.
    EXPECT_EQ(dir.Read("8880123.txt"),
              kRegular + "+100" + kPoints + " \r\n+50" + kPoints + "  " + kStampGbk + "\r\n");
    EXPECT_EQ(dir.Read("账目明细.txt"), "50  " + kStampGbk + "\r\n");
}

TEST_F(StoreTest, members_missingItemsReadEmpty_andTheAdminSectionIsShared) {
    // With no vip.ini the file does not exist, and Find returns a member whose fields are all
    // empty.
    EXPECT_FALSE(Members().exists());
    EXPECT_EQ(Members().Find("8880123").name, "");
    dir.Put("vip.ini", "[999999]\r\n" + kPassword + "=abc\r\n");
    const MemberItem points{kPointsKey, "5"};
    // A span of one item. The admin section can hold points too, saved after its password line.
    ASSERT_TRUE(Save("999999", {&points, 1}).ok());
    EXPECT_EQ(Members().Find("999999").points, "5");
    EXPECT_EQ(dir.Read("vip.ini"), "[999999]\r\n" + kPassword + "=abc\r\n" + kPoints + "=5\r\n");
    EXPECT_TRUE(Members().PasswordMatches("abc"));
}

TEST_F(StoreTest, enrolled_meansANameOrPoints) {
    dir.Put("vip.ini", "[1]\r\n" + kName + "=" + kZhangSan + "\r\n" + kPoints + "=\r\n[2]\r\n" +
                           kPoints + "=0\r\n[3]\r\n" + kPhone + "=139\r\n");
    // Card 1 has a name and empty points and is enrolled. Card 2 has points of 0 and is enrolled.
    // Card 3 has only a phone and is not, and card 4 is absent.
    EXPECT_TRUE(Members().Find("1").enrolled());
    EXPECT_TRUE(Members().Find("2").enrolled());
    EXPECT_FALSE(Members().Find("3").enrolled());
    EXPECT_FALSE(Members().Find("4").enrolled());
}

TEST_F(StoreTest, password_isComparedByExactBytes) {
    EXPECT_FALSE(Members().PasswordMatches("")) << "the empty password never signs in";
    EXPECT_FALSE(Members().HasPassword());
    EXPECT_FALSE(Members().PasswordMatches("x"));
    dir.Put("vip.ini", "[999999]\r\n" + kPassword + "=Ab \xD5\xC5\r\n");
    EXPECT_TRUE(Members().HasPassword());
    // The prefix alone, a change of letter case, and an extra character the file cannot hold all
    // fail. Only the exact text matches.
    EXPECT_FALSE(Members().PasswordMatches("Ab"));
    EXPECT_FALSE(Members().PasswordMatches("ab \xE5\xBC\xA0"));
    EXPECT_FALSE(Members().PasswordMatches("Ab 张😀"));
    EXPECT_TRUE(Members().PasswordMatches("Ab 张"))
        << "the stored value is trimmed like any INI value";
    dir.Put("vip.ini", "[999999]\r\n" + kPassword + "=\xFF\r\n");
    // EF BF BD is U+FFFD in UTF-8. The stored byte cannot be decoded, so the replacement character
    // must not stand in for it.
    EXPECT_FALSE(Members().PasswordMatches("\xEF\xBF\xBD"))
        << "an undecodable byte matches nothing";
    dir.Put("vip.ini", "[999999]\r\n" + kPassword + "=\r\n");
    EXPECT_FALSE(Members().HasPassword()) << "an empty password is none";
    EXPECT_FALSE(Members().PasswordMatches(""));
}

TEST_F(StoreTest, unreadableMemberFile_isNoEmptyOne_andIsNeverWritten) {
    std::filesystem::create_directory(FsPath(dir.File("vip.ini")));
    const Result<MemberFile> read = ReadMemberFile(paths);
    EXPECT_FALSE(read.ok());
    EXPECT_EQ(read.reason(), "无法读取文件 " + dir.File("vip.ini") + "：这是一个文件夹，不是文件");
    // The writer refuses too, so an unreadable file is never overwritten as if it were empty.
    EXPECT_FALSE(MemberFileWriter::Open(paths).ok());
    EXPECT_TRUE(std::filesystem::is_directory(FsPath(dir.File("vip.ini"))));
}

TEST_F(StoreTest, writer_holdsTheMemberFileLock_untilItIsGone) {
    {
        Result<MemberFileWriter> writer = MemberFileWriter::Open(paths);
        ASSERT_TRUE(writer.ok()) << writer.reason();
        // A 0 ms wait tries the lock once. It fails while the writer is alive.
        EXPECT_FALSE(LockFile(paths.memberFileLockPath, std::chrono::milliseconds(0)).ok());
    }
    EXPECT_TRUE(LockFile(paths.memberFileLockPath, std::chrono::milliseconds(0)).ok());
}

TEST_F(StoreTest, writer_seesItsOwnSave) {
    Result<MemberFileWriter> writer = MemberFileWriter::Open(paths);
    ASSERT_TRUE(writer.ok());
    const MemberItem points{kPointsKey, "7"};
    ASSERT_TRUE(writer->Save("8880123", {&points, 1}).ok());
    // The writer's own copy reflects the save, and a fresh read from disk agrees with it.
    EXPECT_EQ(writer->file().Find("8880123").points, "7");
    EXPECT_EQ(Members().Find("8880123").points, "7");
}

TEST_F(StoreTest, readHistory_tellsMissingEmptyAndUnreadableApart) {
    // A missing history and an empty one both read as an empty string with success.
    EXPECT_EQ(*ReadHistory(paths, "1"), "");
    dir.Put("1.txt", "");
    EXPECT_EQ(*ReadHistory(paths, "1"), "");
    dir.Put("1.txt", kRegular + "+5" + kPoints + " \r\n\xFF\r\n");
    // The history is returned decoded. The invalid byte becomes U+FFFD, and the other text comes
    // back as Chinese characters.
    EXPECT_EQ(*ReadHistory(paths, "1"), "老顾客+5积分 \r\n\xEF\xBF\xBD\r\n");
    std::filesystem::create_directory(FsPath(dir.File("2.txt")));  // exists, but cannot be read
    const Result<std::string> unreadable = ReadHistory(paths, "2");
    EXPECT_FALSE(unreadable.ok());
    EXPECT_EQ(unreadable.reason(),
              "无法读取文件 " + dir.File("2.txt") + "：这是一个文件夹，不是文件");
}

TEST_F(StoreTest, createHistory_replacesWholeFile_andRefusesTextGbkCannotHold) {
    dir.Put("1.txt", "old and longer");
    // The whole earlier content is replaced, leaving 14 bytes.
    ASSERT_TRUE(CreateHistory(paths, "1", "未找到原始备注").ok());
    EXPECT_EQ(dir.Read("1.txt"), "\xCE\xB4\xD5\xD2\xB5\xBD\xD4\xAD\xCA\xBC\xB1\xB8\xD7\xA2");
    const Status refused = CreateHistory(paths, "1", "好😀");
    EXPECT_EQ(refused.reason(), "无法保存这个字符：😀");
    // The refused call left the 14 bytes from the previous write unchanged.
    EXPECT_EQ(dir.Read("1.txt").size(), 14u);
}

// A history or a ledger that is missing gets no line, and is not made: the ledger is kept only
// once it exists. One that cannot be appended to refuses the sale before anything is written.
TEST_F(StoreTest, records_missingFileGetsNothing_unwritableOneRefusesTheSale) {
    dir.Put("vip.ini", "[1]\r\n" + kPoints + "=0\r\n");
    FolderStore store(dir.path());
    const Result<Saved> sale =
        store.AddPoints({EntryKind::Addition, "1", "0", "5", {}, kTime, "k1"});
    ASSERT_TRUE(sale.ok() && sale->records.ok()) << sale.reason();
    // The sale succeeds, but with no history and no ledger present, neither file is created.
    EXPECT_FALSE(dir.Exists("1.txt"));
    EXPECT_FALSE(dir.Exists("账目明细.txt")) << "the ledger is never created";

    std::filesystem::create_directory(
        FsPath(dir.File("账目明细.txt")));  // exists, cannot be written
    const Result<Saved> refused =
        store.AddPoints({EntryKind::Addition, "1", "5", "5", {}, kTime, "k2"});
    // The reason is a read failure, so the ledger is checked before anything is written and the
    // sale is reported as NotSaved.
    EXPECT_EQ(refused.kind(), Failure::NotSaved);
    EXPECT_EQ(refused.reason(),
              "无法读取文件 " + dir.File("账目明细.txt") + "：这是一个文件夹，不是文件");
    // Points stay at 5 from the first sale, and no journal is left behind.
    EXPECT_EQ(Members().Find("1").points, "5");
    EXPECT_FALSE(dir.Exists(".keppora.journal"));
}

}  // namespace
}  // namespace keppora
