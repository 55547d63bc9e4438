// A data folder's exports: its own files, in the columns and bytes they always had, and never
// into the folder itself.

#include "store/folder/export_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/temp_folder.h"
#include "common/xlsx_reader.h"

namespace keppora {
namespace {

using testing::Gbk;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
using testing::XlsxReader;

// The member file fixture includes an admin section, [999999], that holds the password. The
// expected CSV lists only the two cards, so that section is left out. 李四 has no phone, which gives
// an empty column.
const std::string kMembers =
    Gbk("[999999]\r\n密码=1234\r\n"
        "[8880001]\r\n姓名=张三\r\n手机=13800000001\r\n积分=300\r\n"
        "[8880002]\r\n姓名=李四\r\n积分=12.5\r\n");

// One unreadable line sits between two good ones. The xlsx export counts it in unreadable and
// leaves it out of the rows.
const std::string kLedger =
    Gbk("50  当前时间：2026年12月3日9时5分0秒\r\n"
        "garbled\r\n"
        "-20  当前时间：2026年12月13日13时28分45秒\r\n");

class FolderExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteBytes(paths_.iniPath, kMembers);
        WriteBytes(paths_.ledgerPath, kLedger);
    }

    Result<Exported> Export(ExportKind kind, const std::string& name) {
        return ExportFile(paths_, kind, out_.File(name), false);
    }

    TempFolder data_;
    TempFolder out_;
    StorePaths paths_ = MakeStorePaths(data_.path());
};

TEST_F(FolderExportTest, bothFormats_keepTheColumnsAndBytesTheyHad) {
    ASSERT_TRUE(Export(ExportKind::Members, "会员.csv").ok());
    ASSERT_TRUE(Export(ExportKind::Ledger, "账目.csv").ok());
    // The CSV begins with the UTF-8 byte order mark, EF BB BF.
    EXPECT_EQ(ReadBytes(out_.File("会员.csv")),
              "\xEF\xBB\xBF"
              "卡号,姓名,手机,积分\r\n"
              "8880001,张三,13800000001,300\r\n"
              "8880002,李四,,12.5\r\n");
    // Dates and times are zero-padded from the stamps, for example 9时5分0秒 becomes 09:05:00, and
    // the garbled line gives no row.
    EXPECT_EQ(ReadBytes(out_.File("账目.csv")),
              "\xEF\xBB\xBF"
              "日期,时间,积分\r\n"
              "2026-12-03,09:05:00,50\r\n"
              "2026-12-13,13:28:45,-20\r\n");

    const Result<Exported> book = Export(ExportKind::Ledger, "账目.xlsx");
    ASSERT_TRUE(book.ok()) << book.reason();
    EXPECT_EQ(book->rows, 2u);
    EXPECT_EQ(book->unreadable, 1u);
    const XlsxReader reader(out_.File("账目.xlsx"));
    const auto cells = reader.Cells(1);
    EXPECT_EQ(cells.at("C1").value, "积分");
    EXPECT_EQ(cells.count("D1"), 0u) << "a data folder names no shop";
    // The filter covers the header and two data rows across three columns, A1 to C3.
    EXPECT_NE(reader.Sheet(1).find(R"(<autoFilter ref="A1:C3"/>)"), std::string::npos);
}

TEST_F(FolderExportTest, targetInTheDataFolder_isRefused_inEitherFormat) {
    for (const char* name : {"会员.xlsx", "会员.csv"}) {
        // Both formats are refused with the same reason, and the data folder is left holding only
        // its two files.
        const Result<Exported> intoData =
            ExportFile(paths_, ExportKind::Members, data_.File(name), true);
        ASSERT_FALSE(intoData.ok()) << name;
        EXPECT_EQ(intoData.reason(), "导出的文件不能放在数据文件夹里：" + data_.path());
    }
    EXPECT_EQ(data_.Entries(), (std::vector<std::string>{"vip.ini", "账目明细.txt"}));
}

TEST_F(FolderExportTest, memberFileInAnotherEncoding_failsAndWritesNothing) {
    WriteBytes(paths_.iniPath, "\xFF\xFE[\x00");  // re-saved as UTF-16
    EXPECT_FALSE(Export(ExportKind::Members, "会员.csv").ok());
    EXPECT_FALSE(Export(ExportKind::Members, "会员.xlsx").ok());
    // Neither format leaves a partial file in the output folder.
    EXPECT_TRUE(out_.Entries().empty());
}

}  // namespace
}  // namespace keppora
