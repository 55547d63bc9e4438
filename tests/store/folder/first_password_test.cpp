/*
 * Tests SetFirstPassword, which writes the admin password into the member file's [999999] section.
 * In a new folder it creates the member file and an empty ledger, both readable only by their
 * owner. When a member file exists but has no password, it appends the password line after the
 * file's existing bytes and creates no ledger. It refuses an empty password, a character it cannot
 * save, surrounding blanks or quotes, a password already there and an unreadable member file, and
 * in each of these cases it writes nothing.
 */
#include "store/folder/first_password.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/system_helpers.h"
#include "common/temp_run_directory.h"
#include "store/folder/member_file.h"

namespace keppora {
namespace {

const std::string kPasswordLine = "\xC3\xDC\xC2\xEB";  // 密码

class FirstPasswordTest : public ::testing::Test {
  protected:
    testing::TempRunDirectory dir;
    StorePaths paths = MakeStorePaths(dir.path());
};

TEST_F(FirstPasswordTest, newFolder_getsTheMemberFileAndAnEmptyLedger) {
    ASSERT_TRUE(SetFirstPassword(paths, "店长8888").ok());
    EXPECT_EQ(dir.Read("vip.ini"), "[999999]\r\n" + kPasswordLine +
                                       "=\xB5\xEA\xB3\xA4"
                                       "8888\r\n");
    EXPECT_TRUE(dir.Exists("账目明细.txt"));
    EXPECT_EQ(dir.Read("账目明细.txt"), "");
    EXPECT_TRUE(ReadMemberFile(paths)->PasswordMatches("店长8888"));
    // The password is plain text: the new files are their owner's alone.
    for (const char* name : {"vip.ini", "账目明细.txt"}) {
        EXPECT_TRUE(testing::OnlyOwnerMayRead(dir.File(name))) << name;
    }
}

TEST_F(FirstPasswordTest, memberFileWithoutPassword_keepsItsBytes_andGetsNoLedger) {
    // The [999999] section comes last, so the password line lands at the file's end, after its
    // existing x=1 item.
    const std::string members = "[8880123]\r\n\xBB\xFD\xB7\xD6=5\r\n[999999]\r\nx=1\r\n";
    dir.Put("vip.ini", members);
    ASSERT_TRUE(SetFirstPassword(paths, "pw").ok());
    EXPECT_EQ(dir.Read("vip.ini"), members + kPasswordLine + "=pw\r\n");
    EXPECT_FALSE(dir.Exists("账目明细.txt")) << "an existing folder never gets a ledger";
}

TEST_F(FirstPasswordTest, refusals_writeNothing) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "管理密码不能为空"},
        {"密码😀", "无法保存这个字符：😀"},
        {" pw", "管理密码的开头和结尾不能是空格，也不能用引号括起来"},
        {"pw\t", "管理密码的开头和结尾不能是空格，也不能用引号括起来"},
        {"\"pw\"", "管理密码的开头和结尾不能是空格，也不能用引号括起来"},
        {"'pw'", "管理密码的开头和结尾不能是空格，也不能用引号括起来"},
    };
    for (const auto& [password, reason] : cases) {
        EXPECT_EQ(SetFirstPassword(paths, password).reason(), reason) << password;
    }
    // The folder is still empty after every refusal, so each check comes before any file is
    // created.
    EXPECT_TRUE(dir.Entries().empty());
    // This call creates files, so it runs only after the emptiness check.
    EXPECT_TRUE(SetFirstPassword(paths, "p w'").ok()) << "blanks and quotes inside are fine";
}

TEST_F(FirstPasswordTest, aPasswordAlreadyThere_isNeverReplaced) {
    const std::string members = "[999999]\r\n" + kPasswordLine + "=old\r\n";
    dir.Put("vip.ini", members);
    EXPECT_FALSE(SetFirstPassword(paths, "new").ok());
    EXPECT_EQ(dir.Read("vip.ini"), members);
}

TEST_F(FirstPasswordTest, unreadableMemberFile_isNeverReplaced) {
    // A directory named vip.ini makes the read fail. The directory must survive, and no ledger may
    // appear.
    std::filesystem::create_directory(FsPath(dir.File("vip.ini")));
    const Status status = SetFirstPassword(paths, "pw");
    EXPECT_EQ(status.reason().rfind("无法读取会员文件：", 0), 0u) << status.reason();
    EXPECT_TRUE(std::filesystem::is_directory(FsPath(dir.File("vip.ini"))));
    EXPECT_FALSE(dir.Exists("账目明细.txt"));
}

}  // namespace
}  // namespace keppora
