#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "common/atomic_write_fault.h"
#include "common/temp_folder.h"
#include "platform/atomic_write.h"
#include "platform/temporary_files.h"

namespace keppora {
namespace {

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

TEST(OpenFileTest, tellsMissingFromFailed_andNeverCreates) {
    TempFolder folder;
    const File missing = OpenFile(folder.File("none.txt"));
    EXPECT_EQ(missing.state(), OpenState::Missing);
    EXPECT_FALSE(missing.opened());
    EXPECT_FALSE(std::filesystem::exists(folder.File("none.txt")));

    std::filesystem::create_directory(folder.File("a folder"));
    const File failed = OpenFile(folder.File("a folder"));
    EXPECT_EQ(failed.state(), OpenState::Failed);
    EXPECT_EQ(failed.reason(),
              "无法打开文件 " + folder.File("a folder") + "：这是一个文件夹，不是文件");

    WriteBytes(folder.File("here.txt"), "x");
    const File opened = OpenFile(folder.File("here.txt"));
    EXPECT_EQ(opened.state(), OpenState::Opened);
    EXPECT_TRUE(DescriptorIsOpen(opened.descriptor()));
    // Every write lands at the end, even after another program appended since the open.
    EXPECT_TRUE(fcntl(opened.descriptor(), F_GETFL) & O_APPEND);
}

TEST(FileTest, closesOnce_whenMovedAndDestroyed) {
    TempFolder folder;
    WriteBytes(folder.File("a.txt"), "a");
    int descriptor = -1;
    {
        File first = OpenFile(folder.File("a.txt"));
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
    File file = OpenFile(path);
    ASSERT_TRUE(file.opened());
    ASSERT_TRUE(WriteTextLine(file, "+100\xBB\xFD\xB7\xD6 ").ok());
    std::ofstream(path, std::ios::binary | std::ios::app) << "other\r\n";  // another program
    ASSERT_TRUE(WriteTextLine(file, "").ok());
    EXPECT_EQ(ReadBytes(path), "\xCE\xB4\xD5\xD2\xB5\xBD+100\xBB\xFD\xB7\xD6 \r\nother\r\n\r\n");
}

// Lets the file grow to `bytes` at most, as a full disk would, while it lives.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit then just fails
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

  private:
    rlimit old_{};
};

TEST(WriteTextLineTest, aShortOrFailedWrite_leavesNoHalfLine) {
    TempFolder folder;
    const std::string path = folder.File("ledger.txt");
    const std::string before = "50  \xB5\xB1\r\n";
    // Room for part of the line is a short write; room for none fails the write itself.
    const struct {
        rlim_t room;
        const char* why;
    } cases[] = {{3, "磁盘空间不足"}, {0, "文件太大"}};
    for (const auto& [room, why] : cases) {
        SCOPED_TRACE(room);
        WriteBytes(path, before);
        File file = OpenFile(path);
        {
            FileSizeLimit full(before.size() + room);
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
    File missing = OpenFile(folder.File("none.txt"));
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

    // Opening a folder for reading works; reading it does not.
    std::filesystem::create_directory(folder.File("dir"));
    const Result<FileContent> unreadable = ReadWholeFile(folder.File("dir"));
    EXPECT_FALSE(unreadable.ok());
    EXPECT_NE(unreadable.reason().find("无法读取文件 " + folder.File("dir") + "："),
              std::string::npos)
        << unreadable.reason();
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
