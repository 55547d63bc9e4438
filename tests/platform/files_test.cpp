#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <filesystem>

#include "common/temp_folder.h"
#include "platform/atomic_write.h"

namespace keppora {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

bool DescriptorIsOpen(int descriptor) {
    return fcntl(descriptor, F_GETFD) != -1;
}

TEST(RunDirectoryTest, IsTheFolderHoldingThisProgram) {
    const std::string folder = RunDirectory();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_NE(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/platform_tests"));
}

TEST(OpenFileTest, TellsMissingFromFailedAndNeverCreates) {
    TempFolder folder;
    const File missing = OpenFile(folder.File("none.txt"));
    EXPECT_EQ(missing.state(), OpenState::Missing);
    EXPECT_FALSE(missing.opened());
    EXPECT_FALSE(std::filesystem::exists(folder.File("none.txt")));

    std::filesystem::create_directory(folder.File("a folder"));
    const File failed = OpenFile(folder.File("a folder"));
    EXPECT_EQ(failed.state(), OpenState::Failed);
    EXPECT_NE(failed.reason().find(folder.File("a folder")), std::string::npos) << failed.reason();

    WriteBytes(folder.File("here.txt"), "x");
    const File opened = OpenFile(folder.File("here.txt"));
    EXPECT_EQ(opened.state(), OpenState::Opened);
    EXPECT_TRUE(DescriptorIsOpen(opened.descriptor()));
}

TEST(FileTest, ClosesOnceWhenMovedAndDestroyed) {
    TempFolder folder;
    WriteBytes(folder.File("a.txt"), "a");
    int descriptor = -1;
    {
        File first = OpenFile(folder.File("a.txt"));
        descriptor = first.descriptor();
        File second = std::move(first);
        EXPECT_EQ(second.descriptor(), descriptor);
        EXPECT_FALSE(first.opened());  // NOLINT(bugprone-use-after-move): checking the husk
        File third(OpenState::Missing, -1, {});
        third = std::move(second);
        EXPECT_TRUE(DescriptorIsOpen(descriptor));
    }
    EXPECT_FALSE(DescriptorIsOpen(descriptor));
}

TEST(FileTest, AppendsLinesWithCrLfAtTheEnd) {
    TempFolder folder;
    const std::string path = folder.File("8880123.txt");
    WriteBytes(path, "\xCE\xB4\xD5\xD2\xB5\xBD");  // no line end, like a fresh history file
    File file = OpenFile(path);
    ASSERT_TRUE(file.opened());

    const FileBytes whole = ReadText(file);
    ASSERT_TRUE(whole.status.ok());
    EXPECT_EQ(whole.bytes, "\xCE\xB4\xD5\xD2\xB5\xBD");

    ASSERT_TRUE(MoveToFileEnd(file).ok());
    ASSERT_TRUE(WriteTextLine(file, "+100\xBB\xFD\xB7\xD6 ").ok());
    ASSERT_TRUE(WriteTextLine(file, "").ok());
    EXPECT_EQ(ReadBytes(path), "\xCE\xB4\xD5\xD2\xB5\xBD+100\xBB\xFD\xB7\xD6 \r\n\r\n");

    const FileBytes atEnd = ReadText(file);
    EXPECT_TRUE(atEnd.status.ok());
    EXPECT_EQ(atEnd.bytes, "");
}

TEST(FileTest, ReadTextGivesTheBytesFromThePosition) {
    TempFolder folder;
    const std::string path = folder.File("a.txt");
    std::string big(200000, 'a');
    big += "\r\nend";
    WriteBytes(path, big);
    File file = OpenFile(path);
    ASSERT_TRUE(file.opened());
    ASSERT_EQ(lseek(file.descriptor(), 100000, SEEK_SET), 100000);
    const FileBytes rest = ReadText(file);
    ASSERT_TRUE(rest.status.ok());
    EXPECT_EQ(rest.bytes, big.substr(100000));
}

TEST(FileTest, OperationsOnAFileNotOpenedFailAndTouchNothing) {
    TempFolder folder;
    File missing = OpenFile(folder.File("none.txt"));
    EXPECT_FALSE(MoveToFileEnd(missing).ok());
    const FileBytes read = ReadText(missing);
    EXPECT_FALSE(read.status.ok());
    EXPECT_EQ(read.bytes, "");
    const Status write = WriteTextLine(missing, "line");
    EXPECT_FALSE(write.ok());
    EXPECT_FALSE(write.reason().empty());
    EXPECT_TRUE(folder.Entries().empty());
}

TEST(ReadWholeFileTest, TellsMissingEmptyAndUnreadableApart) {
    TempFolder folder;
    const WholeFile missing = ReadWholeFile(folder.File("none"));
    EXPECT_EQ(missing.state, OpenState::Missing);

    WriteBytes(folder.File("empty"), "");
    const WholeFile empty = ReadWholeFile(folder.File("empty"));
    EXPECT_EQ(empty.state, OpenState::Opened);
    EXPECT_EQ(empty.bytes, "");

    const std::string bytes = std::string("[8880123]\r\n\xD0\xD5\xC3\xFB=\x80\0\xFF", 19);
    WriteBytes(folder.File("vip.ini"), bytes);
    const WholeFile full = ReadWholeFile(folder.File("vip.ini"));
    EXPECT_EQ(full.state, OpenState::Opened);
    EXPECT_EQ(full.bytes, bytes);

    // Opening a folder for reading works; reading it does not.
    std::filesystem::create_directory(folder.File("dir"));
    const WholeFile unreadable = ReadWholeFile(folder.File("dir"));
    EXPECT_EQ(unreadable.state, OpenState::Failed);
    EXPECT_NE(unreadable.reason.find("无法读取文件 " + folder.File("dir") + "："),
              std::string::npos)
        << unreadable.reason;
}

TEST(WriteWholeFileTest, CreatesOrReplacesWithExactlyTheBytes) {
    TempFolder folder;
    const std::string path = folder.File("8880123.txt");
    ASSERT_TRUE(WriteWholeFile(path, "\xCE\xB4\xD5\xD2\xB5\xBD\xD4\xAD").ok());
    EXPECT_EQ(ReadBytes(path), "\xCE\xB4\xD5\xD2\xB5\xBD\xD4\xAD");

    ASSERT_TRUE(WriteWholeFile(path, "").ok());
    EXPECT_EQ(ReadBytes(path), "");
    ASSERT_TRUE(WriteWholeFile(path, "new\r\n").ok());
    EXPECT_EQ(ReadBytes(path), "new\r\n");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"8880123.txt"});
}

TEST(WriteWholeFileTest, KeepsTheReplacedFilesPermissions) {
    TempFolder folder;
    const std::string path = folder.File("vip.ini");
    for (const mode_t mode : {0600, 0640, 0604, 0755}) {
        SCOPED_TRACE(mode);
        WriteBytes(path, "old");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(WriteWholeFile(path, "new").ok());
        EXPECT_EQ(ReadBytes(path), "new");
        EXPECT_EQ(ModeOf(path), mode);
    }
}

TEST(WriteWholeFileTest, NewFileGetsTheUsualModeLessTheUmask) {
    TempFolder folder;
    const mode_t previous = umask(027);
    const Status status = WriteWholeFile(folder.File("new.txt"), "x");
    umask(previous);
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(ModeOf(folder.File("new.txt")), 0640);
}

class AtomicWriteFailureTest : public ::testing::TestWithParam<AtomicWriteStep> {};

TEST_P(AtomicWriteFailureTest, LeavesTheOldFileAndNoTemporary) {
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
        const Status missing = WriteWholeFile(folder.File("new.txt"), "abc");
        EXPECT_FALSE(missing.ok());
    }
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(ModeOf(path), 0640);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"vip.ini"});

    // The fault is gone with its scope.
    ASSERT_TRUE(WriteWholeFile(path, "after").ok());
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
                                 case AtomicWriteStep::None:
                                     break;
                             }
                             return "None";
                         });

TEST(AtomicWriteTest, FailsWithAReasonWhenTheFolderIsMissing) {
    TempFolder folder;
    const Status status = ReplaceFileAtomically(folder.File("no/such/vip.ini"), "x");
    EXPECT_FALSE(status.ok());
    EXPECT_NE(status.reason().find("无法写入文件"), std::string::npos) << status.reason();
}

}  // namespace
}  // namespace keppora
