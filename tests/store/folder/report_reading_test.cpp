/*
 * Checks how ReadShopReport fails on files it cannot read, using a temporary folder. With no files
 * at all it succeeds, as for an empty shop. A member file starting with the UTF-8 byte order mark
 * fails, and the reason names the path and asks for a GBK re-save.
 */
#include "store/folder/report_reading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/gbk.h"
#include "common/temp_folder.h"

namespace keppora {
namespace {

using namespace std::chrono_literals;
using testing::Gbk;
using testing::TempFolder;
using testing::WriteBytes;

constexpr std::chrono::year_month_day kToday = 2026y / 12 / 13;

TEST(ReadShopReportTest, unreadableFiles_failWithTheReason) {
    TempFolder folder;
    const StorePaths paths = MakeStorePaths(folder.path());
    ASSERT_TRUE(ReadShopReport(paths, kToday).ok()) << "no files yet: an empty shop";

    WriteBytes(paths.iniPath, "\xEF\xBB\xBF[8880001]\r\n");  // re-saved as UTF-8
    const Result<ShopReport> utf8 = ReadShopReport(paths, kToday);
    ASSERT_FALSE(utf8.ok());
    EXPECT_EQ(utf8.reason(),
              "无法读取会员文件：文件 " + paths.iniPath +
                  " 是 带 BOM 的 UTF-8 编码的，请用文本编辑器把它另存为 GBK（ANSI）编码");

    // The member file is made readable GBK before the ledger path becomes a directory, so the
    // second failure can come only from the ledger.
    WriteBytes(paths.iniPath, Gbk("[8880001]\r\n积分=300\r\n"));
    std::filesystem::create_directory(FsPath(paths.ledgerPath));
    const Result<ShopReport> ledger = ReadShopReport(paths, kToday);
    ASSERT_FALSE(ledger.ok());
    EXPECT_NE(ledger.reason().find(paths.ledgerPath), std::string::npos) << ledger.reason();
}

}  // namespace
}  // namespace keppora
