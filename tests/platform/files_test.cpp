#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/atomic_write_fault.h"
#include "common/file_size_limit.h"
#include "common/temp_folder.h"
#include "platform/atomic_write.h"
#include "platform/file_calls.h"
#include "platform/temporary_files.h"

namespace keppora {
namespace {

using testing::FileSizeLimit;
using testing::ModeOf;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

bool DescriptorIsOpen(int descriptor) {
    return fcntl(descriptor, F_GETFD) != -1;
}

TEST(RunDirectoryTest, isTheFolderHoldingThisProgram) {
    const std::string folder = RunDirectory();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_NE(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/platform_tests"));
}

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

TEST(OpenForAppendingTest, tellsMissingFromFailed_andNeverCreates) {
    TempFolder folder;
    const Folder opened = OpenedFolder(folder);
    const File missing = OpenForAppending(opened, "none.txt");
    EXPECT_EQ(missing.state(), OpenState::Missing);
    EXPECT_FALSE(missing.opened());
    EXPECT_FALSE(std::filesystem::exists(folder.File("none.txt")));

    WriteBytes(folder.File("here.txt"), "x");
    const File here = OpenForAppending(opened, "here.txt");
    EXPECT_EQ(here.state(), OpenState::Opened);
    EXPECT_EQ(here.path(), folder.File("here.txt"));
    EXPECT_TRUE(DescriptorIsOpen(here.descriptor()));
    // Every write lands at the end, even after another program appended since the open.
    EXPECT_TRUE(fcntl(here.descriptor(), F_GETFL) & O_APPEND);
}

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

TEST(FolderFileTest, aRegularFile_isReadSizedAndReplacedByItsName) {
    TempFolder folder;
    const Folder opened = OpenedFolder(folder);
    EXPECT_FALSE(ReadRegularFile(opened, "8880123.txt")->exists);
    EXPECT_EQ(*RegularFileSize(opened, "8880123.txt"), std::nullopt);
    ASSERT_TRUE(ReplaceRegularFile(opened, "8880123.txt", "\xCE\xB4\r\n").ok());
    EXPECT_EQ(ReadRegularFile(opened, "8880123.txt")->bytes, "\xCE\xB4\r\n");
    EXPECT_EQ(*RegularFileSize(opened, "8880123.txt"), 4u);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"8880123.txt"});
}

TEST(FileTest, closesOnce_whenMovedAndDestroyed) {
    TempFolder folder;
    WriteBytes(folder.File("a.txt"), "a");
    const Folder opened = OpenedFolder(folder);
    int descriptor = -1;
    {
        File first = OpenForAppending(opened, "a.txt");
        descriptor = first.descriptor();
        File second = std::move(first);
        EXPECT_EQ(second.descriptor(), descriptor);
        EXPECT_FALSE(first.opened());  // NOLINT(bugprone-use-after-move): checking the husk
        File third(OpenState::Missing, -1, {}, {});
        third = std::move(second);
        EXPECT_TRUE(DescriptorIsOpen(descriptor));
    }
    EXPECT_FALSE(DescriptorIsOpen(descriptor));
}

TEST(WriteTextLineTest, appendsWithCrLf_atTheEndWhereverItIs) {
    TempFolder folder;
    const std::string path = folder.File("8880123.txt");
    WriteBytes(path, "\xCE\xB4\xD5\xD2\xB5\xBD");  // no line end, like a fresh history file
    File file = OpenForAppending(OpenedFolder(folder), "8880123.txt");
    ASSERT_TRUE(file.opened());
    ASSERT_TRUE(WriteTextLine(file, "+100\xBB\xFD\xB7\xD6 ").ok());
    std::ofstream(path, std::ios::binary | std::ios::app) << "other\r\n";  // another program
    ASSERT_TRUE(WriteTextLine(file, "").ok());
    EXPECT_EQ(ReadBytes(path), "\xCE\xB4\xD5\xD2\xB5\xBD+100\xBB\xFD\xB7\xD6 \r\nother\r\n\r\n");
}

// A disk with room for `bytes` more while it lives, through the calls of file_calls.h.
class FullDisk {
  public:
    explicit FullDisk(std::size_t bytes) : calls_(Calls(bytes)) {}

  private:
    static FileCalls Calls(std::size_t bytes) {
        FileCalls calls = SystemFileCalls();
        calls.write = [room = std::make_shared<std::size_t>(bytes)](
                          int descriptor, const void* data, size_t count) -> ssize_t {
            if (*room == 0) {
                errno = ENOSPC;
                return -1;
            }
            const ssize_t written = write(descriptor, data, std::min(count, *room));
            *room -= written > 0 ? static_cast<std::size_t>(written) : 0;
            return written;
        };
        return calls;
    }
    ScopedFileCalls calls_;
};

TEST(WriteTextLineTest, aShortOrFailedWrite_leavesNoHalfLine_andTellsWhy) {
    TempFolder folder;
    const std::string path = folder.File("ledger.txt");
    const std::string before = "50  \xB5\xB1\r\n";
    // Room for part of the line is a short write; room for none fails the write itself.
    enum class Limit { FileSize, Disk };
    const struct {
        Limit limit;
        std::size_t room;
        const char* why;
    } cases[] = {
        {Limit::FileSize, 3, "文件太大"},
        {Limit::FileSize, 0, "文件太大"},
        {Limit::Disk, 3, "磁盘空间不足"},
        {Limit::Disk, 0, "磁盘空间不足"},
    };
    for (const auto& [limit, room, why] : cases) {
        SCOPED_TRACE(why + std::to_string(room));
        WriteBytes(path, before);
        File file = OpenForAppending(OpenedFolder(folder), "ledger.txt");
        {
            std::optional<FileSizeLimit> sizeLimit;
            std::optional<FullDisk> fullDisk;
            if (limit == Limit::FileSize) {
                sizeLimit.emplace(before.size() + room);
            } else {
                fullDisk.emplace(room);
            }
            const Status status = WriteTextLine(file, "1234567890");
            EXPECT_FALSE(status.ok());
            EXPECT_EQ(status.reason(), "无法写入文件 " + path + "：" + why);
        }
        EXPECT_EQ(ReadBytes(path), before);
        ASSERT_TRUE(WriteTextLine(file, "7").ok());
        EXPECT_EQ(ReadBytes(path), before + "7\r\n") << "the next entry has a line of its own";
    }
}

TEST(WriteTextLineTest, onAFileNotOpened_failsAndTouchesNothing) {
    TempFolder folder;
    File missing = OpenForAppending(OpenedFolder(folder), "none.txt");
    const Status write = WriteTextLine(missing, "line");
    EXPECT_FALSE(write.ok());
    EXPECT_EQ(write.reason(), "文件不存在：" + folder.File("none.txt"));
    EXPECT_TRUE(folder.Entries().empty());
}

TEST(ReadWholeFileTest, tellsMissingEmptyAndUnreadableApart) {
    TempFolder folder;
    const Result<FileContent> missing = ReadWholeFile(folder.File("none"));
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing->exists);

    WriteBytes(folder.File("empty"), "");
    const Result<FileContent> empty = ReadWholeFile(folder.File("empty"));
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->exists);
    EXPECT_EQ(empty->bytes, "");

    const std::string bytes =
        std::string("[8880123]\r\n\xD0\xD5\xC3\xFB=\x80\0\xFF", 19) + std::string(200000, 'a');
    WriteBytes(folder.File("vip.ini"), bytes);
    const Result<FileContent> full = ReadWholeFile(folder.File("vip.ini"));
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(full->bytes, bytes);

    std::filesystem::create_directory(folder.File("dir"));
    const Result<FileContent> unreadable = ReadWholeFile(folder.File("dir"));
    EXPECT_EQ(unreadable.reason(),
              "无法读取文件 " + folder.File("dir") + "：这是一个文件夹，不是文件");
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

TEST(AtomicWriteTest, createsOrReplaces_withExactlyTheBytes) {
    TempFolder folder;
    const std::string path = folder.File("8880123.txt");
    ASSERT_TRUE(ReplaceFileAtomically(path, "\xCE\xB4\xD5\xD2\xB5\xBD\xD4\xAD").ok());
    EXPECT_EQ(ReadBytes(path), "\xCE\xB4\xD5\xD2\xB5\xBD\xD4\xAD");

    ASSERT_TRUE(ReplaceFileAtomically(path, "").ok());
    EXPECT_EQ(ReadBytes(path), "");
    ASSERT_TRUE(ReplaceFileAtomically(path, "new\r\n").ok());
    EXPECT_EQ(ReadBytes(path), "new\r\n");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"8880123.txt"});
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

class AtomicWriteFailureTest : public ::testing::TestWithParam<AtomicWriteStep> {};

TEST_P(AtomicWriteFailureTest, leavesTheOldFileAndNoTemporary) {
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    const std::string old = "[8880123]\r\n\xBB\xFD\xB7\xD6=100\r\n";
    WriteBytes(path, old);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    {
        AtomicWriteFault fault(GetParam());
        const Status status = ReplaceFileAtomically(path, std::string(100000, 'x'));
        EXPECT_FALSE(status.ok());
        EXPECT_NE(status.reason().find("无法写入文件 " + path), std::string::npos)
            << status.reason();
        const Status missing = ReplaceFileAtomically(folder.File("new.txt"), "abc");
        EXPECT_FALSE(missing.ok());
    }
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(ModeOf(path), 0640);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"vip.ini"});

    // The fault is gone with its scope.
    ASSERT_TRUE(ReplaceFileAtomically(path, "after").ok());
    EXPECT_EQ(ReadBytes(path), "after");
}

INSTANTIATE_TEST_SUITE_P(EachStep, AtomicWriteFailureTest,
                         ::testing::Values(AtomicWriteStep::Create, AtomicWriteStep::Write,
                                           AtomicWriteStep::Sync, AtomicWriteStep::Rename),
                         [](const ::testing::TestParamInfo<AtomicWriteStep>& info) {
                             switch (info.param) {
                                 case AtomicWriteStep::Create:
                                     return "Create";
                                 case AtomicWriteStep::Write:
                                     return "Write";
                                 case AtomicWriteStep::Sync:
                                     return "Sync";
                                 case AtomicWriteStep::Rename:
                                     return "Rename";
                                 case AtomicWriteStep::Abandon:
                                     break;
                             }
                             return "None";
                         });

TEST(AtomicWriteTest, missingFolder_failsWithAReason) {
    TempFolder folder;
    const Status status = ReplaceFileAtomically(folder.File("no/such/vip.ini"), "x");
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.reason(),
              "无法写入文件 " + folder.File("no/such/vip.ini") + "：文件或文件夹不存在");
}

// The process id of a process that has ended.
pid_t EndedProcess() {
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    return child;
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

TEST(AtomicWriteTest, readOnlyTarget_isRefused_andLeftAlone) {
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    WriteBytes(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const Status status = ReplaceFileAtomically(path, "new");
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.reason(), "文件是只读的，不能写入：" + path);
    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"vip.ini"});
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

TEST(RemoveLeftoverTemporariesTest, onlyThoseOfEndedPrograms_goAway) {
    TempFolder folder;
    const std::string ended = std::to_string(EndedProcess());
    const std::string kept[] = {
        ".vip.ini.tmp-1-2",              // process 1 always runs
        "vip.ini.tmp-" + ended + "-1",   // not one of ours: no leading dot
        ".vip.ini.tmp-" + ended + "-x",  // nor this
        ".vip.ini.tmp-" + ended,         // nor this
        "8880123.txt",
    };
    for (const std::string& name : kept) {
        WriteBytes(folder.File(name), "keep");
    }
    WriteBytes(folder.File(".vip.ini.tmp-" + ended + "-3"), "half a member file");
    WriteBytes(folder.File(".8880123.txt.tmp-" + ended + "-12"), "half a history");

    RemoveLeftoverTemporaries(folder.path());

    std::vector<std::string> expected(std::begin(kept), std::end(kept));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.Entries(), expected);
}

}  // namespace
}  // namespace keppora
