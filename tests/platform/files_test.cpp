/*
 * Tests the file layer: opening, reading, sizing, appending to and replacing files by name inside
 * an opened Folder, and writing CRLF text lines to a File. It also covers reading whole files,
 * atomic replacement, and clearing temporaries left by ended processes. Each test works in its own
 * TempFolder. FullDisk, FileSizeLimit and AtomicWriteFault change how the file calls behave only
 * while they live. Tests therefore make them after opening the file and end them before checking
 * that later writes work again.
 */
#include "platform/files.h"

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
#include "common/system_helpers.h"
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

// Counts the handle as open when asking the system for its info succeeds; tests use this to see
// whether a File has closed its handle.
bool HandleIsOpen(FileHandle handle) {
    system_files::Info info;
    return system_files::InfoOf(handle, info);
}

TEST(RunDirectoryTest, isTheFolderHoldingThisProgram) {
    const std::string folder = RunDirectory();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
    EXPECT_NE(folder.back(), '\\');
    // Either name is accepted, so the same check passes with or without the Windows executable
    // suffix.
    EXPECT_TRUE(PathExists(JoinPath(folder, "platform_tests")) ||
                PathExists(JoinPath(folder, "platform_tests.exe")))
        << folder;
}

// Opens the temporary folder for the name-based calls; a failure to open is reported against the
// calling test.
Folder OpenedFolder(const TempFolder& folder) {
    Result<Folder> opened = Folder::Open(folder.path());
    EXPECT_TRUE(opened.ok()) << opened.reason();
    return std::move(opened).value();
}

// A missing name is reported as Missing, not Failed, and opening for appending must not create it.
TEST(OpenForAppendingTest, tellsMissingFromFailed_andNeverCreates) {
    TempFolder folder;
    const Folder opened = OpenedFolder(folder);
    const File missing = OpenForAppending(opened, "none.txt");
    EXPECT_EQ(missing.state(), OpenState::Missing);
    EXPECT_FALSE(missing.opened());
    EXPECT_FALSE(PathExists(folder.File("none.txt")));

    WriteBytes(folder.File("here.txt"), "x");
    const File here = OpenForAppending(opened, "here.txt");
    EXPECT_EQ(here.state(), OpenState::Opened);
    EXPECT_EQ(here.path(), folder.File("here.txt"));
    EXPECT_TRUE(HandleIsOpen(here.handle()));
}

// A name that could lead out of the folder, or names a folder, is refused by every call that
// takes a file's name, and nothing there or behind it is touched. (Links, pipes and devices:
// files_posix_test.cpp and files_windows_test.cpp.)
TEST(FolderFileTest, aNameOutOfTheFolderOrOfAFolder_isRefusedAtOnce_andLeftAlone) {
    TempFolder outside;
    WriteBytes(outside.File("evil.txt"), "outside");
    TempFolder folder;
    // A real subfolder, so the last case names a folder rather than a missing file.
    ASSERT_TRUE(MakeOwnFolder(folder.File("dir")).ok());
    const Folder opened = OpenedFolder(folder);
    // Only the last part of the other temporary folder's path; the cases climb out with "..",
    // using both separators.
    const std::string outsideName = Utf8Path(FsPath(outside.path()).filename());
    const struct {
        std::string name;
        const char* why;
    } cases[] = {
        {"../" + outsideName + "/evil.txt", "不能使用的文件名："},
        {"..\\" + outsideName + "\\evil.txt", "不能使用的文件名："},
        {"..", "不能使用的文件名："},
        {"", "不能使用的文件名："},
        {"dir", "这是一个文件夹，不是文件"},
    };
    // Every name is tried on all five calls, so no call may skip the name check.
    for (const auto& [name, why] : cases) {
        SCOPED_TRACE(name);
        EXPECT_NE(ReadRegularFile(opened, name).reason().find(why), std::string::npos);
        EXPECT_NE(RegularFileSize(opened, name).reason().find(why), std::string::npos);
        const File file = OpenForAppending(opened, name);
        EXPECT_EQ(file.state(), OpenState::Failed);
        EXPECT_NE(file.reason().find(why), std::string::npos) << file.reason();
        EXPECT_NE(AppendLineOnce(opened, name, 0, "x").reason().find(why), std::string::npos);
        EXPECT_NE(ReplaceRegularFile(opened, name, "x").reason().find(why), std::string::npos);
    }
    // After all attempts, nothing outside changed and the folder still holds only its subfolder.
    EXPECT_EQ(outside.Entries(), std::vector<std::string>{"evil.txt"});
    EXPECT_EQ(ReadBytes(outside.File("evil.txt")), "outside");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"dir"});
}

// A missing file is not an error here: reading gives exists false and sizing gives no value, both
// in ok results.
TEST(FolderFileTest, aRegularFile_isReadSizedAndReplacedByItsName) {
    TempFolder folder;
    const Folder opened = OpenedFolder(folder);
    EXPECT_FALSE(ReadRegularFile(opened, "8880123.txt")->exists);
    EXPECT_EQ(*RegularFileSize(opened, "8880123.txt"), std::nullopt);
    ASSERT_TRUE(ReplaceRegularFile(opened, "8880123.txt", "\xCE\xB4\r\n").ok());
    EXPECT_EQ(ReadRegularFile(opened, "8880123.txt")->bytes, "\xCE\xB4\r\n");
    // Four bytes were written (two non-ASCII bytes plus CR LF), so the size counts bytes, not
    // characters.
    EXPECT_EQ(*RegularFileSize(opened, "8880123.txt"), 4u);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"8880123.txt"});
}

// Moving a File hands its handle over; the handle stays open through the move construction and
// move assignment and is closed only when the scope ends.
TEST(FileTest, closesOnce_whenMovedAndDestroyed) {
    TempFolder folder;
    WriteBytes(folder.File("a.txt"), "a");
    const Folder opened = OpenedFolder(folder);
    FileHandle handle = kNoFile;
    {
        File first = OpenForAppending(opened, "a.txt");
        handle = first.handle();
        File second = std::move(first);
        EXPECT_EQ(second.handle(), handle);
        EXPECT_FALSE(first.opened());  // NOLINT(bugprone-use-after-move): checking the husk
        // third starts with no handle, so assigning second to it tests taking over an open handle.
        File third(OpenState::Missing, kNoFile, {}, {});
        third = std::move(second);
        EXPECT_TRUE(HandleIsOpen(handle));
    }
    // All three Files have been destroyed here, and the handle they passed along is now closed.
    EXPECT_FALSE(HandleIsOpen(handle));
}

TEST(WriteTextLineTest, appendsWithCrLf_atTheEndWhereverItIs) {
    TempFolder folder;
    const std::string path = folder.File("8880123.txt");
    // The file has no line end, so the first line written follows its last byte directly, as the
    // expected bytes show.
    WriteBytes(path, "\xCE\xB4\xD5\xD2\xB5\xBD");  // no line end, like a fresh history file
    File file = OpenForAppending(OpenedFolder(folder), "8880123.txt");
    ASSERT_TRUE(file.opened());
    ASSERT_TRUE(WriteTextLine(file, "+100\xBB\xFD\xB7\xD6 ").ok());
    // Another writer appends between two WriteTextLine calls. The second line lands after
    // "other\r\n", so each write goes to the file's current end, not to a remembered offset.
    std::ofstream(FsPath(path), std::ios::binary | std::ios::app)
        << "other\r\n";  // another program
    // Even empty text writes a line end.
    ASSERT_TRUE(WriteTextLine(file, "").ok());
    EXPECT_EQ(ReadBytes(path), "\xCE\xB4\xD5\xD2\xB5\xBD+100\xBB\xFD\xB7\xD6 \r\nother\r\n\r\n");
}

// A disk with room for `bytes` more while it lives, through the calls of file_calls.h.
class FullDisk {
  public:
    // The ScopedFileCalls member keeps the altered calls in force for exactly as long as this
    // object lives.
    explicit FullDisk(std::size_t bytes) : calls_(Calls(bytes)) {}

  private:
    // Starts from the system calls and replaces only write.
    static FileCalls Calls(std::size_t bytes) {
        FileCalls calls = SystemFileCalls();
        // The remaining room is shared through a pointer, so each copy of this function draws on
        // one count.
        calls.write = [room = std::make_shared<std::size_t>(bytes)](
                          FileHandle file, const void* data, std::size_t count) -> std::int64_t {
            // With no room left, the call fails with ENOSPC, as a full disk does.
            if (*room == 0) {
                errno = ENOSPC;
                return -1;
            }
            // Writes at most the remaining room. With room 3, a 12-byte line writes 3 bytes and
            // leaves room 0, so the next attempt fails outright.
            const std::int64_t written = system_files::Write(file, data, std::min(count, *room));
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
        // The file-size cases are skipped where the system keeps no such limit.
        if (limit == Limit::FileSize && !testing::kFileSizeLimits) {
            continue;  // a system that keeps no such limit (Windows)
        }
        SCOPED_TRACE(why + std::to_string(room));
        WriteBytes(path, before);
        File file = OpenForAppending(OpenedFolder(folder), "ledger.txt");
        {
            // Only one of the two is made, and both end with this scope, before the file is read
            // back.
            std::optional<FileSizeLimit> sizeLimit;
            std::optional<FullDisk> fullDisk;
            if (limit == Limit::FileSize) {
                // Before is 8 bytes, so with room 3 the file may grow to 11 bytes: part of the new
                // line fits, not all of it.
                sizeLimit.emplace(before.size() + room);
            } else {
                fullDisk.emplace(room);
            }
            // With its CR LF this line is 12 bytes, more than the room in every case.
            const Status status = WriteTextLine(file, "1234567890");
            EXPECT_FALSE(status.ok());
            EXPECT_EQ(status.reason(), "无法写入文件 " + path + "：" + why);
        }
        // The bytes that did fit were taken back: the file is exactly as before.
        EXPECT_EQ(ReadBytes(path), before);
        // With the limits gone, the next line starts right after the old content, with no leftover
        // bytes from the failed write.
        ASSERT_TRUE(WriteTextLine(file, "7").ok());
        EXPECT_EQ(ReadBytes(path), before + "7\r\n") << "the next entry has a line of its own";
    }
}

// A File that was never opened makes writing fail with the path in the reason, and nothing is
// created.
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

    // The length argument 19 keeps the embedded zero byte, which construction from a plain C
    // string would stop at; the run of 'a' makes the file 200019 bytes.
    const std::string bytes =
        std::string("[8880123]\r\n\xD0\xD5\xC3\xFB=\x80\0\xFF", 19) + std::string(200000, 'a');
    WriteBytes(folder.File("vip.ini"), bytes);
    const Result<FileContent> full = ReadWholeFile(folder.File("vip.ini"));
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(full->bytes, bytes);

    ASSERT_TRUE(MakeOwnFolder(folder.File("dir")).ok());
    const Result<FileContent> unreadable = ReadWholeFile(folder.File("dir"));
    EXPECT_EQ(unreadable.reason(),
              "无法读取文件 " + folder.File("dir") + "：这是一个文件夹，不是文件");
}

// Creates, empties and rewrites the same file; afterwards no temporary remains beside it.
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

// Run once for each step at which AtomicWriteFault makes the replacement fail.
class AtomicWriteFailureTest : public ::testing::TestWithParam<AtomicWriteStep> {};

TEST_P(AtomicWriteFailureTest, leavesTheOldFileAndNoTemporary) {
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    const std::string old = "[8880123]\r\n\xBB\xFD\xB7\xD6=100\r\n";
    WriteBytes(path, old);
    ASSERT_TRUE(testing::SetModeWhereKept(path, 0640));
    // The mode is read back after setting it, so the comparison uses whatever mode the system
    // actually holds.
    const unsigned mode = ModeOf(path);
    {
        AtomicWriteFault fault(GetParam());
        const Status status = ReplaceFileAtomically(path, std::string(100000, 'x'));
        EXPECT_FALSE(status.ok());
        EXPECT_NE(status.reason().find("无法写入文件 " + path), std::string::npos)
            << status.reason();
        // Under the same fault, creating a new file fails too and leaves nothing behind, as the
        // listing below shows.
        const Status missing = ReplaceFileAtomically(folder.File("new.txt"), "abc");
        EXPECT_FALSE(missing.ok());
    }
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(ModeOf(path), mode);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"vip.ini"});

    // The fault is gone with its scope.
    ASSERT_TRUE(ReplaceFileAtomically(path, "after").ok());
    EXPECT_EQ(ReadBytes(path), "after");
}

// Abandon is not among the values, so the name for it is never used here.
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

// Missing intermediate folders are not created; the write fails with a reason naming the full
// path.
TEST(AtomicWriteTest, missingFolder_failsWithAReason) {
    TempFolder folder;
    const Status status = ReplaceFileAtomically(folder.File("no/such/vip.ini"), "x");
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.reason(),
              "无法写入文件 " + folder.File("no/such/vip.ini") + "：文件或文件夹不存在");
}

// A read-only file is not replaced: its bytes stay and no temporary is left.
TEST(AtomicWriteTest, readOnlyTarget_isRefused_andLeftAlone) {
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    WriteBytes(path, "old");
    ASSERT_TRUE(testing::MakeReadOnly(path));
    const Status status = ReplaceFileAtomically(path, "new");
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.reason(), "文件是只读的，不能写入：" + path);
    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"vip.ini"});
}

TEST(RemoveLeftoverTemporariesTest, onlyThoseOfEndedPrograms_goAway) {
    TempFolder folder;
    const std::string ended = std::to_string(testing::EndedProcess());
    const std::string running = std::to_string(testing::RunningProcess());
    // Names that must survive: a temporary of a running process, and names whose prefix dot,
    // trailing number or second dash is missing.
    const std::string kept[] = {
        ".vip.ini.tmp-" + running + "-2",  // a process that runs
        "vip.ini.tmp-" + ended + "-1",     // not one of ours: no leading dot
        ".vip.ini.tmp-" + ended + "-x",    // nor this
        ".vip.ini.tmp-" + ended,           // nor this
        "8880123.txt",
    };
    for (const std::string& name : kept) {
        WriteBytes(folder.File(name), "keep");
    }
    // These two match the temporary pattern and belong to an ended process, so they are the ones
    // removed.
    WriteBytes(folder.File(".vip.ini.tmp-" + ended + "-3"), "half a member file");
    WriteBytes(folder.File(".8880123.txt.tmp-" + ended + "-12"), "half a history");

    RemoveLeftoverTemporaries(folder.path());

    // Sorted so it can be compared with the folder's listing.
    std::vector<std::string> expected(std::begin(kept), std::end(kept));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.Entries(), expected);
}

}  // namespace
}  // namespace keppora
