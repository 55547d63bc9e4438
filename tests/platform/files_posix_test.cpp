// What only POSIX systems have: symbolic links, FIFOs and devices by name, permission bits and
// the umask. (files_windows_test.cpp has Windows' own.)

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/atomic_write_fault.h"
#include "common/temp_folder.h"
#include "platform/atomic_write.h"
#include "platform/files.h"

namespace keppora {
namespace {

using testing::ModeOf;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

Folder OpenedFolder(const TempFolder& folder) {
    Result<Folder> opened = Folder::Open(folder.path());
    EXPECT_TRUE(opened.ok()) << opened.reason();
    return std::move(opened).value();
}

// A FIFO or a device that is read or waited on would hang the test: it fails instead.
class FailIfStuck {
  public:
    FailIfStuck() { alarm(30); }
    ~FailIfStuck() { alarm(0); }
    FailIfStuck(const FailIfStuck&) = delete;
    FailIfStuck& operator=(const FailIfStuck&) = delete;
};

// A name that stands for no regular file of the folder is refused at once by every call that
// takes such a name, and nothing there or behind it is touched: a path out of the folder, a
// symbolic link (to a file outside, to a device), a FIFO, a folder.
TEST(FolderFileTest, anythingButARegularFileOfTheFolder_isRefusedAtOnce_andLeftAlone) {
    FailIfStuck fails;
    TempFolder outside;
    WriteBytes(outside.File("evil.txt"), "outside");
    TempFolder folder;
    ASSERT_EQ(symlink(outside.File("evil.txt").c_str(), folder.File("link.txt").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", folder.File("zero").c_str()), 0);
    ASSERT_EQ(mkfifo(folder.File("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(folder.File("dir"));
    const Folder opened = OpenedFolder(folder);
    // Both folders are in /tmp: this name leads from one to the other.
    const std::string outOfIt =
        "../" + std::filesystem::path(outside.path()).filename().string() + "/evil.txt";

    const struct {
        std::string name;
        const char* why;
    } cases[] = {
        {outOfIt, "不能使用的文件名："},
        {"..", "不能使用的文件名："},
        {"", "不能使用的文件名："},
        {"link.txt", "这是一个符号链接，不是文件"},
        {"zero", "这是一个符号链接，不是文件"},
        {"fifo", "这不是普通文件"},
        {"dir", "这是一个文件夹，不是文件"},
    };
    for (const auto& [name, why] : cases) {
        SCOPED_TRACE(name);
        const Result<FileContent> read = ReadRegularFile(opened, name);
        EXPECT_NE(read.reason().find(why), std::string::npos) << read.reason();
        const Result<std::optional<std::uint64_t>> size = RegularFileSize(opened, name);
        EXPECT_NE(size.reason().find(why), std::string::npos) << size.reason();
        const File file = OpenForAppending(opened, name);
        EXPECT_EQ(file.state(), OpenState::Failed);
        EXPECT_NE(file.reason().find(why), std::string::npos) << file.reason();
        const Status appended = AppendLineOnce(opened, name, 0, "x");
        EXPECT_NE(appended.reason().find(why), std::string::npos) << appended.reason();
        const Status replaced = ReplaceRegularFile(opened, name, "x");
        EXPECT_NE(replaced.reason().find(why), std::string::npos) << replaced.reason();
    }
    EXPECT_EQ(outside.Entries(), std::vector<std::string>{"evil.txt"});
    EXPECT_EQ(ReadBytes(outside.File("evil.txt")), "outside");
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"dir", "fifo", "link.txt", "zero"}));
    EXPECT_EQ(std::filesystem::read_symlink(folder.File("link.txt")), outside.File("evil.txt"));
    EXPECT_TRUE(std::filesystem::is_fifo(folder.File("fifo")));
    EXPECT_TRUE(std::filesystem::is_empty(folder.File("dir")));
}

// A link is followed to a regular file, but a FIFO or a device behind a name neither waits for
// a writer nor reads without end.
TEST(ReadWholeFileTest, aFifoOrADevice_failsAtOnce) {
    FailIfStuck fails;
    TempFolder folder;
    WriteBytes(folder.File("real.ini"), "real");
    ASSERT_EQ(symlink("real.ini", folder.File("vip.ini").c_str()), 0);
    EXPECT_EQ(ReadWholeFile(folder.File("vip.ini"))->bytes, "real");

    ASSERT_EQ(mkfifo(folder.File("fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", folder.File("zero").c_str()), 0);
    for (const char* name : {"fifo", "zero"}) {
        EXPECT_EQ(ReadWholeFile(folder.File(name)).reason(),
                  "无法读取文件 " + folder.File(name) + "：这不是普通文件");
    }
}

TEST(AtomicWriteTest, keepsTheReplacedFilesPermissions) {
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    for (const mode_t mode : {0600, 0640, 0604, 0755}) {
        SCOPED_TRACE(mode);
        WriteBytes(path, "old");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(ReplaceFileAtomically(path, "new").ok());
        EXPECT_EQ(ReadBytes(path), "new");
        EXPECT_EQ(ModeOf(path), mode);
    }
}

TEST(AtomicWriteTest, newFile_getsTheUsualModeLessTheUmask) {
    TempFolder folder;
    const mode_t previous = umask(027);
    const Status status = ReplaceFileAtomically(folder.File("new.txt"), "x");
    umask(previous);
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(ModeOf(folder.File("new.txt")), 0640);
}

TEST(WriteNewFileTest, createsTheFileWithTheGivenMode_lessTheUmask) {
    TempFolder folder;
    const mode_t previous = umask(022);
    const Status status = WriteNewFile(folder.File("会员.csv"), "a,b\r\n", 0600);
    umask(previous);
    ASSERT_TRUE(status.ok()) << status.reason();
    EXPECT_EQ(ReadBytes(folder.File("会员.csv")), "a,b\r\n");
    EXPECT_EQ(ModeOf(folder.File("会员.csv")), 0600);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"会员.csv"});
}

// A name already taken is never replaced: not a file there before, and not one that appears
// while the new file is written, which a dangling link stands in for (it exists as a name, so
// the rename must refuse it, though the first look finds no file behind it).
TEST(WriteNewFileTest, anExistingName_isKept_andTheWriteFails) {
    TempFolder folder;
    const std::string path = folder.File("会员.csv");
    WriteBytes(path, "old");
    const Status onFile = WriteNewFile(path, "new", 0600);
    EXPECT_FALSE(onFile.ok());
    EXPECT_EQ(onFile.reason(), "文件已经存在：" + path);
    EXPECT_EQ(ReadBytes(path), "old");

    const std::string link = folder.File("link.csv");
    ASSERT_EQ(symlink(folder.File("nowhere").c_str(), link.c_str()), 0);
    const Status onLink = WriteNewFile(link, "new", 0600);
    EXPECT_FALSE(onLink.ok());
    EXPECT_EQ(onLink.reason(), "文件已经存在：" + link);
    EXPECT_FALSE(std::filesystem::exists(folder.File("nowhere")));
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"link.csv", "会员.csv"}));
}

TEST(AtomicWriteTest, temporary_neverHasWiderPermissionsThanTheTarget) {
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    WriteBytes(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    {
        AtomicWriteFault killed(AtomicWriteStep::Abandon);
        EXPECT_FALSE(ReplaceFileAtomically(path, "secret").ok());
    }
    const std::vector<std::string> entries = folder.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].rfind(".vip.ini.tmp-", 0), 0u) << entries[0];
    EXPECT_EQ(ModeOf(folder.File(entries[0])), 0600) << "as readable as vip.ini, no more";
}

// A shop that keeps vip.ini elsewhere and links to it keeps the link and gets the new content
// where the link points.
TEST(AtomicWriteTest, link_isFollowed_andStaysALink) {
    TempFolder folder;
    std::filesystem::create_directory(folder.File("real"));
    WriteBytes(folder.File("real/vip.ini"), "old");
    std::filesystem::create_symlink("real/vip.ini", folder.File("vip.ini"));
    ASSERT_TRUE(ReplaceFileAtomically(folder.File("vip.ini"), "new").ok());
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("vip.ini")));
    EXPECT_EQ(ReadBytes(folder.File("real/vip.ini")), "new");
}

}  // namespace
}  // namespace keppora
