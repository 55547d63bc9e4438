/*
 * Checks SystemErrorText. A set of common errno values must map to fixed Chinese reasons, however
 * the error arrives. Any other error falls back to the system's or the category's own message. A
 * failed file read must carry that same reason.
 */
#include "platform/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>

#include "common/temp_folder.h"
#include "platform/files.h"

namespace keppora {
namespace {

TEST(SystemErrorTextTest, commonReasons_haveOurOwnChineseText) {
    const struct {
        int error;
        const char* text;
    } cases[] = {
        {EACCES, "没有权限"},
        {EPERM, "没有权限"},
        {ENOSPC, "磁盘空间不足"},
#ifdef EDQUOT  // not named by every system's C library
        {EDQUOT, "磁盘空间不足"},
#endif
        {EISDIR, "这是一个文件夹，不是文件"},
        {EROFS, "磁盘是只读的，不能写入"},
        {EFBIG, "文件太大"},
        {EIO, "读写磁盘时出错"},
        {ENOENT, "文件或文件夹不存在"},
        {ENOTDIR, "路径中有一部分不是文件夹"},
        {ENAMETOOLONG, "文件名太长"},
        {ELOOP, "符号链接太多，或者链接指向自己"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(SystemErrorText(c.error), c.text);
        // All three overloads must agree: a plain errno, a generic code built from std::errc, and
        // a system_category code with the same number.
        EXPECT_EQ(SystemErrorText(std::make_error_code(static_cast<std::errc>(c.error))), c.text);
        EXPECT_EQ(SystemErrorText(std::error_code(c.error, std::system_category())), c.text);
    }
}

TEST(SystemErrorTextTest, anyOtherReason_isTheSystemsOwn) {
    EXPECT_EQ(SystemErrorText(EBADF), std::strerror(EBADF));
    // A code from the future category is not a system error, so its own message() is expected
    // rather than strerror text.
    const std::error_code notSystem = std::make_error_code(std::future_errc::no_state);
    EXPECT_EQ(SystemErrorText(notSystem), notSystem.message());
}

// The reason reaches the cashier in Chinese even where the system would answer in English.
TEST(SystemErrorTextTest, readingAFolderAsAFile_inTheCLocale_saysSoInChinese) {
    // setlocale returns a pointer that the next call may overwrite, so it is copied into a string
    // before switching. The locale is restored before the ASSERT so that a failed read cannot
    // leave the C locale set for later tests.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    testing::TempFolder folder;
    std::filesystem::create_directory(FsPath(folder.File("vip.ini")));
    const Result<FileContent> read = ReadWholeFile(folder.File("vip.ini"));
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.reason(),
              "无法读取文件 " + folder.File("vip.ini") + "：这是一个文件夹，不是文件");
}

}  // namespace
}  // namespace keppora
