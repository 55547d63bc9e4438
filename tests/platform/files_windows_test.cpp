// What only Windows has: device names that every folder holds (NUL, CON), named pipes, the
// read-only attribute, access lists, and files that another program holds open without sharing
// them (an antivirus program's scan, say). (files_posix_test.cpp has POSIX's own.)

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/system_helpers.h"
#include "common/temp_folder.h"
#include "platform/atomic_write.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace keppora {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

Folder OpenedFolder(const TempFolder& folder) {
    Result<Folder> opened = Folder::Open(folder.path());
    EXPECT_TRUE(opened.ok()) << opened.reason();
    return std::move(opened).value();
}

// The device names are in every folder on Windows: a card numbered so, or a file named so, would
// read from the console or write into nothing. They are refused as what they are, at once.
TEST(WindowsFilesTest, aDeviceName_isRefusedAtOnce_asNoRegularFile) {
    TempFolder folder;
    const Folder opened = OpenedFolder(folder);
    for (const char* name : {"NUL", "CON", "nul.txt", "COM1"}) {
        SCOPED_TRACE(name);
        const Result<FileContent> read = ReadRegularFile(opened, name);
        EXPECT_FALSE(read.ok() && read->exists);
        const File file = OpenForAppending(opened, name);
        EXPECT_NE(file.state(), OpenState::Opened);
        EXPECT_FALSE(ReplaceRegularFile(opened, name, "x").ok());
    }
    const Result<FileContent> console = ReadRegularFile(opened, "CON");
    EXPECT_EQ(console.reason(), "无法读取文件 " + folder.File("CON") + "：这不是普通文件");
    EXPECT_TRUE(folder.Entries().empty());
}

// A named pipe neither waits for a writer nor is read without end.
TEST(WindowsFilesTest, aNamedPipe_failsAtOnce) {
    const std::wstring name =
        L"\\\\.\\pipe\\keppora-test-" + std::to_wstring(GetCurrentProcessId());
    HANDLE pipe =
        CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 2, 0, 0, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const std::string path = Utf8Path(FsPath(std::string(name.begin(), name.end())));
    const Result<FileContent> read = ReadWholeFile(path);
    EXPECT_EQ(read.reason(), "无法读取文件 " + path + "：这不是普通文件");
    CloseHandle(pipe);
}

// A new file for its owner alone, and the folders that hold the members' data, get an access
// list of their own that no one else is in.
TEST(WindowsFilesTest, ownFilesAndFolders_areTheirOwnersAlone) {
    TempFolder folder;
    ASSERT_TRUE(WriteNewFile(folder.File("会员.csv"), "a,b\r\n", 0600).ok());
    EXPECT_TRUE(testing::OnlyOwnerMayRead(folder.File("会员.csv")));
    ASSERT_TRUE(MakeOwnFolder(folder.File("备份")).ok());
    EXPECT_TRUE(testing::OnlyOwnerMayRead(folder.File("备份")));
    ASSERT_TRUE(WriteNewFile(folder.File("open.txt"), "x", 0644).ok());
    EXPECT_FALSE(testing::OnlyOwnerMayRead(folder.File("open.txt")));
}

// Holds the file open without sharing it, as a scanning antivirus program may, for `hold`.
class Holder {
  public:
    Holder(const std::string& path, std::chrono::milliseconds hold)
        : handle_(CreateFileW(FsPath(path).wstring().c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr)) {
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
        thread_ = std::thread([this, hold] {
            std::this_thread::sleep_for(hold);
            CloseHandle(handle_);
        });
    }
    ~Holder() { thread_.join(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

  private:
    HANDLE handle_;
    std::thread thread_;
};

// A replacement waits a moment for a file held open by another program, and goes through once
// it is let go; held too long, the write fails and says so, and the old content stays.
TEST(WindowsFilesTest, aFileHeldByAnotherProgram_isWaitedFor_aBoundedTime) {
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    WriteBytes(path, "old");
    {
        Holder briefly(path, std::chrono::milliseconds(300));
        const Status replaced = ReplaceFileAtomically(path, "new");
        EXPECT_TRUE(replaced.ok()) << replaced.reason();
    }
    EXPECT_EQ(ReadBytes(path), "new");
    {
        Holder long_(path, std::chrono::seconds(6));
        const auto start = std::chrono::steady_clock::now();
        const Status replaced = ReplaceFileAtomically(path, "newer");
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(replaced.ok());
        EXPECT_NE(replaced.reason().find("无法写入文件 " + path), std::string::npos)
            << replaced.reason();
        EXPECT_LT(waited, std::chrono::seconds(5)) << "the wait is bounded";
    }
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"vip.ini"});
}

// A data folder deep in a shop's disk may have a path longer than Windows' old limit of 260.
TEST(WindowsFilesTest, aPathLongerThanTheOldLimit_works) {
    TempFolder folder;
    std::string deep = folder.path();
    while (deep.size() < 300) {
        deep = JoinPath(deep, "会员积分数据文件夹");
        ASSERT_TRUE(MakeOwnFolder(deep).ok()) << deep;
    }
    const std::string path = JoinPath(deep, "账目明细.txt");
    ASSERT_TRUE(ReplaceFileAtomically(path, "50\r\n").ok());
    EXPECT_EQ(ReadWholeFile(path)->bytes, "50\r\n");
    const Result<Folder> opened = Folder::Open(deep);
    ASSERT_TRUE(opened.ok()) << opened.reason();
    EXPECT_TRUE(AppendLineOnce(*opened, "账目明细.txt", 4, "7").ok());
    EXPECT_EQ(ReadWholeFile(path)->bytes, "50\r\n7\r\n");
}

}  // namespace
}  // namespace keppora
