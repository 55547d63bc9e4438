/*
 * Tests a GBK member file on disk, read and written through UTF-8 items. ReadIniFile gives the
 * file's raw bytes, gives exists false for a missing file, and refuses UTF-16 or BOM-led UTF-8 by
 * naming the encoding. ReadIniValues turns those bytes into UTF-8 values for one section's keys.
 * WriteIniItems takes the bytes just read and the items, encodes them, replaces the file, and
 * returns what the file now holds. A refused or no-op write is proved harmless through the file's
 * identity and modified time, after BackdateFile moves that time far back.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <span>
#include <vector>

#include "common/atomic_write_fault.h"
#include "common/system_helpers.h"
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

// Which file stands under the name, and when it was last written.
struct FileStamp {
    std::uint64_t file = 0;
    std::filesystem::file_time_type modified;
};

FileStamp StampOf(const std::string& path) {
    system_files::Info info;
    EXPECT_TRUE(system_files::InfoAt(system_files::kNoFolder, path, true, info));
    // The file number changes if a new file is renamed over the name, so it shows replacement even
    // when the bytes are alike.
    return {info.file, std::filesystem::last_write_time(FsPath(path))};
}

// Puts the file's modification time far in the past, so that any write would show.
void BackdateFile(const std::string& path) {
    // About ten years back, so any write, which would set a time near now, shows up whatever the
    // clock's resolution.
    std::filesystem::last_write_time(FsPath(path), std::filesystem::file_time_type::clock::now() -
                                                       std::chrono::hours(24 * 3650));
}

// The same file number rules out a replacement, and the same time rules out a write in place.
void ExpectUntouched(const std::string& path, const FileStamp& before) {
    const FileStamp after = StampOf(path);
    EXPECT_EQ(after.file, before.file);
    EXPECT_EQ(after.modified, before.modified);
}

// Sets the items in the file as it is now, as one write.
Result<std::string> Write(const std::string& path, std::span<const IniItem> items) {
    const Result<FileContent> read = ReadIniFile(path);
    EXPECT_TRUE(read.ok()) << read.reason();
    // The current bytes must be read first because WriteIniItems edits them. If the read fails, ""
    // is passed after the failure is already recorded.
    return WriteIniItems(path, read.ok() ? read->bytes : "", items);
}
Result<std::string> Write(const std::string& path, IniItem item) {
    // The item lives on this frame for the whole call, so a span of one over it is enough.
    return Write(path, {&item, 1});
}

std::vector<std::string> Values(const std::string& path, std::string_view section,
                                std::initializer_list<std::string_view> keys) {
    const Result<FileContent> read = ReadIniFile(path);
    EXPECT_TRUE(read.ok()) << read.reason();
    // ReadIniValues gives one string per key in the same order, "" where the key or section is
    // absent.
    return ReadIniValues(read.ok() ? read->bytes : "", section, {keys.begin(), keys.size()});
}

TEST(ReadIniFileTest, givesTheBytes_andUtf8ValuesFromThem) {
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    WriteBytes(path, kMemberFile);
    const Result<FileContent> read = ReadIniFile(path);
    ASSERT_TRUE(read.ok());
    EXPECT_TRUE(read->exists);
    EXPECT_EQ(read->bytes, kMemberFile);
    EXPECT_EQ(
        ReadIniValues(read->bytes, "8880123",
                      std::vector<std::string_view>{"姓名", "手机", "积分", "备注", "地址"}),
        (std::vector<std::string>{"张三", "13800138000", "120", "\xEF\xBF\xBD\xEF\xBF\xBD", ""}));
    EXPECT_EQ(Values(path, "999999", {"密码"}), std::vector<std::string>{"8888"});
    EXPECT_EQ(Values(path, "8880124", {"姓名"}), std::vector<std::string>{""});
    // A section name GBK cannot hold matches no section and reads as "".
    EXPECT_EQ(Values(path, "8880123😀", {"姓名"}), std::vector<std::string>{""});
}

TEST(ReadIniFileTest, missingFile_isEmpty_butAnUnreadableOneFails) {
    TempFolder folder;
    const Result<FileContent> missing = ReadIniFile(folder.File("vip.ini"));
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing->exists);
    // A missing file reads as empty, so the first write creates it.
    EXPECT_FALSE(std::filesystem::exists(FsPath(folder.File("vip.ini"))))
        << "reading never creates";

    // A folder under the file's name cannot be read as a file, so the read fails with a reason
    // that starts with the read message and the path.
    std::filesystem::create_directory(FsPath(folder.File("dir.ini")));
    const Result<FileContent> unreadable = ReadIniFile(folder.File("dir.ini"));
    EXPECT_FALSE(unreadable.ok());
    EXPECT_EQ(unreadable.reason().rfind("无法读取文件 " + folder.File("dir.ini") + "：", 0), 0u)
        << unreadable.reason();
}

TEST(ReadIniFileTest, anotherEncoding_isRefusedByName_andNeverWritten) {
    const std::pair<std::string, std::string> cases[] = {
        {"\xFF\xFE[\x009\x009\x009\x00]\x00", "UTF-16（Unicode）"},
        {"\xFE\xFF\x00[\x009\x009\x009]", "UTF-16（Unicode）"},
        {"\xEF\xBB\xBF[999999]\r\n\xE5\xAF\x86\xE7\xA0\x81=1\r\n", "带 BOM 的 UTF-8"},
    };
    for (const auto& [bytes, encoding] : cases) {
        SCOPED_TRACE(encoding);
        TempFolder folder;
        const std::string path = folder.File("vip.ini");
        WriteBytes(path, bytes);
        const Result<FileContent> read = ReadIniFile(path);
        ASSERT_FALSE(read.ok());
        EXPECT_NE(read.reason().find(encoding), std::string::npos) << read.reason();
        EXPECT_NE(read.reason().find("GBK"), std::string::npos) << read.reason();
    }
}

TEST(WriteIniItemsTest, createsTheFileSectionAndKeys_inOneWrite) {
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    const IniItem items[] = {{"8880125", "姓名", "李四"},
                             {"8880125", "手机", "13900000000"},
                             {"8880125", "积分", "0"},
                             {"8880126", "积分", "€5"}};
    const Result<std::string> written = Write(path, items);
    ASSERT_TRUE(written.ok()) << written.reason();
    // A new file gets CR LF lines and one section per card, in the items' order. The euro sign is
    // stored as the one byte 0x80. The literal is split so that 5 is not read as another hex digit
    // of "\x80".
    const std::string expected =
        "[8880125]\r\n"
        "\xD0\xD5\xC3\xFB=\xC0\xEE\xCB\xC4\r\n"
        "\xCA\xD6\xBB\xFA=13900000000\r\n"
        "\xBB\xFD\xB7\xD6=0\r\n"
        "[8880126]\r\n"
        "\xBB\xFD\xB7\xD6=\x80"
        "5\r\n";
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_EQ(*written, expected) << "gives what the file now holds";
    EXPECT_EQ(Values(path, "8880126", {"积分"}), std::vector<std::string>{"€5"});
}

TEST(WriteIniItemsTest, changesOnlyTheItemsLines) {
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    WriteBytes(path, kMemberFile);
    const IniItem items[] = {{"8880123", "姓名", "王小明"}, {"8880123", "积分", "1320"}};
    ASSERT_TRUE(Write(path, items).ok());
    std::string expected = kMemberFile;
    // Eleven bytes is 4 key bytes, " = " and 4 value bytes. The rewritten line drops the spacing,
    // and everything else in the file keeps its bytes.
    expected.replace(expected.find("\xD0\xD5\xC3\xFB = "), 11,
                     "\xD0\xD5\xC3\xFB=\xCD\xF5\xD0\xA1\xC3\xF7");
    // Eight bytes is 4 key bytes, '=' and "120".
    expected.replace(expected.find("\xBB\xFD\xB7\xD6=120"), 8, "\xBB\xFD\xB7\xD6=1320");
    EXPECT_EQ(ReadBytes(path), expected);
    // Only vip.ini is left, so the replacement leaves no side file behind.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"vip.ini"});
}

TEST(WriteIniItemsTest, storedValues_leaveTheFileUntouched) {
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    WriteBytes(path, kMemberFile);
    BackdateFile(path);
    const FileStamp before = StampOf(path);
    const IniItem items[] = {
        {"8880123", "姓名", "张三"}, {"8880123", "积分", "120"}, {"999999", "密码", "8888"}};
    const Result<std::string> written = Write(path, items);
    ASSERT_TRUE(written.ok());
    // Every value already stored gives back the old bytes, and the file is neither rewritten nor
    // replaced.
    EXPECT_EQ(*written, kMemberFile);
    ExpectUntouched(path, before);
}

TEST(WriteIniItemsTest, keepsThePermissionsOfTheFile) {
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    WriteBytes(path, kMemberFile);
    ASSERT_TRUE(testing::SetModeWhereKept(path, 0600));
    const unsigned mode = testing::ModeOf(path);
    ASSERT_TRUE(Write(path, {"8880123", "积分", "121"}).ok());
    // The file is replaced, yet its mode after the write equals the mode before.
    EXPECT_EQ(testing::ModeOf(path), mode);
}

struct RefusalCase {
    const char* name;
    std::string section;
    std::string key;
    std::string value;
    std::string reason;
};

TEST(WriteIniItemsTest, refusesWhatTheFileCannotHold_andWritesNothing) {
    using namespace std::string_literals;
    const std::string kLineBreak = "分区名、键名和值都不能含有回车、换行或空字符";
    const std::string kNotAsWritten = "分区名或键名无法按原样保存";
    // A character GBK lacks is named in UTF-8, and invalid UTF-8 is named as U+FFFD. The tag
    // character must be caught by the check itself, since the case name says glibc's converter
    // drops it silently.
    const RefusalCase cases[] = {
        {"emoji in the value", "8880123", "姓名", "张😀三", "无法保存这个字符：😀"},
        {"emoji in the section", "8880🎉", "姓名", "张三", "无法保存这个字符：🎉"},
        {"character GBK lacks in the key", "8880123", "이름", "张三", "无法保存这个字符：이"},
        {"tag character glibc drops silently", "8880123", "姓名", "张\xF3\xA0\x81\x81三",
         "无法保存这个字符：\xF3\xA0\x81\x81"},
        {"invalid UTF-8", "8880123", "姓名", "\xFF", "无法保存这个字符：\xEF\xBF\xBD"},
        {"line break in the value", "8880123", "积分", "1\r\n[999999]", kLineBreak},
        {"LF in the key", "8880123", "积\n分", "1", kLineBreak},
        {"NUL in the section", "888\0"s, "积分", "1", kLineBreak},
        {"']' in the section", "8880]123", "积分", "1", "分区名不能含有“]”"},
        {"'=' in the key", "8880123", "积=分", "1", kNotAsWritten},
        {"key starting with ';'", "8880123", ";积分", "1", kNotAsWritten},
        {"key starting with '['", "8880123", "[积分", "1", kNotAsWritten},
    };
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    WriteBytes(path, kMemberFile);
    BackdateFile(path);
    const FileStamp before = StampOf(path);
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<std::string> written = Write(path, {c.section, c.key, c.value});
        EXPECT_FALSE(written.ok());
        EXPECT_EQ(written.reason(), c.reason);
        // The same items fail for a file not yet there, and the entry check below shows new.ini
        // was never created.
        EXPECT_FALSE(Write(folder.File("new.ini"), {c.section, c.key, c.value}).ok());
    }
    ExpectUntouched(path, before);
    EXPECT_EQ(ReadBytes(path), kMemberFile);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"vip.ini"});
}

TEST(WriteIniItemsTest, aFailedReplacementKeepsTheOldFile) {
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    WriteBytes(path, kMemberFile);
    // Each step of the replacement is made to fail in turn. AtomicWriteFault lives only for one
    // pass of the loop.
    for (const AtomicWriteStep step : {AtomicWriteStep::Create, AtomicWriteStep::Write,
                                       AtomicWriteStep::Sync, AtomicWriteStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        AtomicWriteFault fault(step);
        const Result<std::string> written = Write(path, {"8880123", "积分", "999"});
        EXPECT_FALSE(written.ok());
        // The reason starts with the write message and path. The old bytes stay, and no side file
        // is left at any step.
        EXPECT_EQ(written.reason().rfind("无法写入文件 " + path, 0), 0u) << written.reason();
        EXPECT_EQ(ReadBytes(path), kMemberFile);
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"vip.ini"});
    }
}

}  // namespace
}  // namespace keppora
