#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <filesystem>

#include "common/temp_folder.h"
#include "platform/atomic_write.h"

namespace keppora {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// A member file as a shop's Windows machine left it: GBK, CR LF, a comment and spacing.
const std::string kMemberFile =
    "; \xBB\xE1\xD4\xB1\r\n"                   // ; 会员
    "[999999]\r\n"                             //
    "\xC3\xDC\xC2\xEB=8888\r\n"                // 密码=8888
    "\r\n"                                     //
    "[8880123]\r\n"                            //
    "\xD0\xD5\xC3\xFB = \xD5\xC5\xC8\xFD\r\n"  // 姓名 = 张三
    "\xCA\xD6\xBB\xFA=13800138000\r\n"         // 手机=13800138000
    "\xBB\xFD\xB7\xD6=120\r\n"                 // 积分=120
    "\xB1\xB8\xD7\xA2=\xFF\x81\r\n";           // 备注=<bytes that are not GBK>

struct FileStamp {
    ino_t inode = 0;
    timespec modified{};
};

FileStamp StampOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    return {info.st_ino, info.st_mtim};
}

// Puts the file's modification time far in the past, so that any write would show.
void BackdateFile(const std::string& path) {
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void ExpectUntouched(const std::string& path, const FileStamp& before) {
    const FileStamp after = StampOf(path);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
    EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
}

TEST(ReadIniItemTest, GivesUtf8FromTheGbkFile) {
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    WriteBytes(path, kMemberFile);
    EXPECT_EQ(ReadIniItem(path, "8880123", "姓名"), "张三");
    EXPECT_EQ(ReadIniItem(path, "8880123", "手机"), "13800138000");
    EXPECT_EQ(ReadIniItem(path, "8880123", "积分"), "120");
    EXPECT_EQ(ReadIniItem(path, "999999", "密码"), "8888");
    EXPECT_EQ(ReadIniItem(path, "8880123", "备注"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(ReadIniItemBytes(path, "8880123", "备注"), "\xFF\x81");
    EXPECT_EQ(ReadIniItemBytes(path, "8880123", "姓名"), "\xD5\xC5\xC8\xFD");
}

TEST(ReadIniItemTest, GivesEmptyTextForWhateverIsMissingOrUnreadable) {
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    EXPECT_EQ(ReadIniItem(path, "8880123", "姓名"), "");
    EXPECT_FALSE(std::filesystem::exists(path)) << "reading never creates the file";

    WriteBytes(path, kMemberFile);
    EXPECT_EQ(ReadIniItem(path, "8880124", "姓名"), "");
    EXPECT_EQ(ReadIniItem(path, "8880123", "地址"), "");
    EXPECT_EQ(ReadIniItem(path, "8880123😀", "姓名"), "");
    EXPECT_EQ(ReadIniItemBytes(path, "8880124", "姓名"), "");

    std::filesystem::create_directory(folder.File("dir.ini"));
    EXPECT_EQ(ReadIniItem(folder.File("dir.ini"), "8880123", "姓名"), "");
}

TEST(WriteIniItemTest, CreatesTheFileSectionAndKeys) {
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    ASSERT_TRUE(WriteIniItem(path, "8880125", "姓名", "李四").ok());
    ASSERT_TRUE(WriteIniItem(path, "8880125", "手机", "13900000000").ok());
    ASSERT_TRUE(WriteIniItem(path, "8880125", "积分", "0").ok());
    ASSERT_TRUE(WriteIniItem(path, "8880126", "积分", "€5").ok());
    EXPECT_EQ(ReadBytes(path),
              "[8880125]\r\n"
              "\xD0\xD5\xC3\xFB=\xC0\xEE\xCB\xC4\r\n"
              "\xCA\xD6\xBB\xFA=13900000000\r\n"
              "\xBB\xFD\xB7\xD6=0\r\n"
              "[8880126]\r\n"
              "\xBB\xFD\xB7\xD6=\x80"
              "5\r\n");
    EXPECT_EQ(ReadIniItem(path, "8880126", "积分"), "€5");
}

TEST(WriteIniItemTest, ChangesOnlyTheItemsLine) {
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    WriteBytes(path, kMemberFile);
    ASSERT_TRUE(WriteIniItem(path, "8880123", "姓名", "王小明").ok());
    ASSERT_TRUE(WriteIniItem(path, "8880123", "积分", "1320").ok());
    std::string expected = kMemberFile;
    expected.replace(expected.find("\xD0\xD5\xC3\xFB = "), 11,
                     "\xD0\xD5\xC3\xFB=\xCD\xF5\xD0\xA1\xC3\xF7");
    expected.replace(expected.find("\xBB\xFD\xB7\xD6=120"), 8, "\xBB\xFD\xB7\xD6=1320");
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"vip.ini"});
}

TEST(WriteIniItemTest, TheStoredValueLeavesTheFileUntouched) {
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    WriteBytes(path, kMemberFile);
    BackdateFile(path);
    const FileStamp before = StampOf(path);
    EXPECT_TRUE(WriteIniItem(path, "8880123", "姓名", "张三").ok());
    EXPECT_TRUE(WriteIniItem(path, "8880123", "积分", "120").ok());
    EXPECT_TRUE(WriteIniItem(path, "999999", "密码", "8888").ok());
    ExpectUntouched(path, before);
    EXPECT_EQ(ReadBytes(path), kMemberFile);
}

TEST(WriteIniItemTest, KeepsThePermissionsOfTheFile) {
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    WriteBytes(path, kMemberFile);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(WriteIniItem(path, "8880123", "积分", "121").ok());
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

struct RefusalCase {
    const char* name;
    std::string section;
    std::string key;
    std::string value;
    std::string reason;  // empty when any reason will do
};

TEST(WriteIniItemTest, RefusesWhatTheFileCannotHoldAndWritesNothing) {
    using namespace std::string_literals;
    const RefusalCase cases[] = {
        {"emoji in the value", "8880123", "姓名", "张😀三", "无法保存这个字符：😀"},
        {"emoji in the section", "8880🎉", "姓名", "张三", "无法保存这个字符：🎉"},
        {"character GBK lacks in the key", "8880123", "이름", "张三", "无法保存这个字符：이"},
        {"invalid UTF-8", "8880123", "姓名", "\xFF", "无法保存这个字符：\xEF\xBF\xBD"},
        {"line break in the value", "8880123", "积分", "1\r\n[999999]", ""},
        {"LF in the key", "8880123", "积\n分", "1", ""},
        {"NUL in the section", "888\0"s, "积分", "1", ""},
        {"']' in the section", "8880]123", "积分", "1", ""},
    };
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    WriteBytes(path, kMemberFile);
    BackdateFile(path);
    const FileStamp before = StampOf(path);
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Status status = WriteIniItem(path, c.section, c.key, c.value);
        EXPECT_FALSE(status.ok());
        if (c.reason.empty()) {
            EXPECT_FALSE(status.reason().empty());
        } else {
            EXPECT_EQ(status.reason(), c.reason);
        }
        EXPECT_FALSE(WriteIniItem(folder.File("new.ini"), c.section, c.key, c.value).ok());
    }
    ExpectUntouched(path, before);
    EXPECT_EQ(ReadBytes(path), kMemberFile);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"vip.ini"});
}

TEST(WriteIniItemTest, NeverReplacesAFileItCouldNotRead) {
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    std::filesystem::create_directory(path);
    WriteBytes(path + "/inside", "x");
    const Status status = WriteIniItem(path, "8880123", "积分", "1");
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.reason().rfind("无法读取文件 " + path + "：", 0), 0u) << status.reason();
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(ReadBytes(path + "/inside"), "x");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"vip.ini"});
}

TEST(WriteIniItemTest, AFailedReplacementKeepsTheOldFile) {
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    WriteBytes(path, kMemberFile);
    for (const AtomicWriteStep step : {AtomicWriteStep::Create, AtomicWriteStep::Write,
                                       AtomicWriteStep::Sync, AtomicWriteStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        AtomicWriteFault fault(step);
        const Status status = WriteIniItem(path, "8880123", "积分", "999");
        EXPECT_FALSE(status.ok());
        EXPECT_EQ(status.reason().rfind("无法写入文件 " + path, 0), 0u) << status.reason();
        EXPECT_EQ(ReadBytes(path), kMemberFile);
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"vip.ini"});
    }
    EXPECT_EQ(ReadIniItem(path, "8880123", "积分"), "120");
}

}  // namespace
}  // namespace keppora
