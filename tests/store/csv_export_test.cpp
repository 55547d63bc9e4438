/*
 * Checks the CSV export. MembersCsv and LedgerCsv build BOM-prefixed UTF-8 text with CRLF rows
 * from the folder store's data, counting the rows and the values they could not read.
 * ExportMembers and ExportLedger then write that text to a file, subject to permission,
 * replacement and failure rules.
 */
#include "store/csv_export.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "common/gbk.h"
#include "common/store_rows.h"
#include "common/system_helpers.h"
#include "common/temp_folder.h"
#include "platform/text.h"
#include "store/export_file.h"
#include "store/report_text.h"

namespace keppora {
namespace {

using testing::FolderLedger;
using testing::FolderMembers;
using testing::ModeOf;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

using testing::Gbk;

const std::string kBom = "\xEF\xBB\xBF";

// Names and phones that would run as formulas or break the rows, points of every kind.
const std::string kMembers =
    Gbk("[999999]\r\n密码=1234\r\n"
        "[8880001]\r\n姓名=张三\r\n手机=13800000001\r\n积分=300\r\n"
        "[8880002]\r\n姓名==1+1\r\n手机=+8613900000002\r\n积分=abc\r\n"
        "[8880003]\r\n姓名=王,\"五\"\r\n积分= +5\r\n"
        "[8880004]\r\n姓名=@李\r\n积分=-3\r\n"
        "[8880005]\r\n姓名=-赵\r\n"
        "[8880006]\r\n积分=0\r\n");

// The [999999] section is not among the rows. Values starting with =, +, @ or - get a leading
// apostrophe, and values with a comma or quote are quoted with doubled quotes. Points are read as
// whole numbers, so " +5" becomes 5 and -3 stays bare. abc is kept as written, and missing fields
// stay empty.
const std::string kMembersCsv = kBom +
                                "卡号,姓名,手机,积分\r\n"
                                "8880001,张三,13800000001,300\r\n"
                                "8880002,'=1+1,'+8613900000002,abc\r\n"
                                "8880003,\"王,\"\"五\"\"\",,5\r\n"
                                "8880004,'@李,,-3\r\n"
                                "8880005,'-赵,,\r\n"
                                "8880006,,,0\r\n";

const std::string kLedger =
    Gbk("50  当前时间：2026年12月3日9时5分0秒\r\n"
        "garbled\r\n"
        "-20  当前时间：2026年12月13日13时28分45秒\r\n");

// The garbled line is skipped and counted. Dates and times are zero-padded to YYYY-MM-DD and
// HH:MM:SS.
const std::string kLedgerCsv = kBom +
                               "日期,时间,积分\r\n"
                               "2026-12-03,09:05:00,50\r\n"
                               "2026-12-13,13:28:45,-20\r\n";

TEST(MembersCsvTest, everyMember_asGoldenBytes) {
    const CsvContent csv = MembersCsv(FolderMembers(kMembers));
    EXPECT_EQ(csv.bytes, kMembersCsv);
    EXPECT_EQ(csv.rows, 6u);
    EXPECT_EQ(csv.notWhole, 1u);  // abc; no 积分 at all is none
}

TEST(LedgerCsvTest, everyLineThatReads_asGoldenBytes) {
    const CsvContent csv = LedgerCsv(FolderLedger(kLedger)).value();
    EXPECT_EQ(csv.bytes, kLedgerCsv);
    EXPECT_EQ(csv.rows, 2u);
    EXPECT_EQ(csv.unreadable, 1u);
    // An empty ledger still gives the BOM and the heading row.
    EXPECT_EQ(LedgerCsv(FolderLedger(""))->bytes, kBom + "日期,时间,积分\r\n");
}

TEST(LedgerCsvTest, ledgerThatNamesShops_hasTheShopAndTheCounterAfterThePoints) {
    // The shop text gets the same apostrophe and quoting as member names, and an empty counter
    // leaves a trailing empty field. The final 3 comes back unchanged as the unreadable count.
    const testing::ListedLedgerRows ledger({{{2026, 12, 3, 9, 5, 0}, 50, "南门店", "2号台"},
                                            {{2026, 12, 13, 13, 28, 45}, -20, "=北店,\"新\"", ""}},
                                           3);
    const CsvContent csv = LedgerCsv(ledger).value();
    EXPECT_EQ(csv.bytes, kBom +
                             "日期,时间,积分,门店,收银台\r\n"
                             "2026-12-03,09:05:00,50,南门店,2号台\r\n"
                             "2026-12-13,13:28:45,-20,\"'=北店,\"\"新\"\"\",\r\n");
    EXPECT_EQ(csv.rows, 2u);
    EXPECT_EQ(csv.unreadable, 3u);
}

class ExportCsvTest : public ::testing::Test {
  protected:
    const MemberTable members_ = FolderMembers(kMembers);
    const LedgerFileRows ledger_ = FolderLedger(kLedger);
    TempFolder out_;
};

TEST_F(ExportCsvTest, newFile_isWrittenForItsOwnerOnly) {
    // A 022 mask would still let group and others read a new file. OnlyOwnerMayRead passing
    // therefore shows that the export sets its own narrower mode.
    const testing::ScopedFileMask mask(022);
    const Result<Exported> members = ExportMembers(members_, out_.File("会员.csv"), false);
    const Result<Exported> ledger = ExportLedger(ledger_, out_.File("账目.csv"), false);
    ASSERT_TRUE(members.ok()) << members.reason();
    ASSERT_TRUE(ledger.ok()) << ledger.reason();
    EXPECT_EQ(ReadBytes(out_.File("会员.csv")), kMembersCsv);
    EXPECT_EQ(ReadBytes(out_.File("账目.csv")), kLedgerCsv);
    EXPECT_TRUE(testing::OnlyOwnerMayRead(out_.File("会员.csv")));
    // ExportedText adds a second line only when something was unreadable. The members have none;
    // the ledger has one skipped line.
    EXPECT_EQ(
        ExportedText(ExportKind::Members, {members->rows, members->unreadable}, "/x/会员.csv"),
        "已导出 6 位会员：/x/会员.csv");
    EXPECT_EQ(ExportedText(ExportKind::Ledger, {ledger->rows, ledger->unreadable}, "/x/账目.csv"),
              "已导出 2 行账目：/x/账目.csv\n另有 1 行无法识别，没有导出。");
}

TEST_F(ExportCsvTest, existingFile_isReplacedOnlyWhenAsked_keepingItsPermissions) {
    const std::string path = out_.File("会员.csv");
    WriteBytes(path, "the shop's own sheet");
    ASSERT_TRUE(testing::SetModeWhereKept(path, 0644));
    const unsigned mode = ModeOf(path);

    // Without the replace flag, an existing file is an error and its bytes stay as they were. With
    // the flag, the content is replaced but the earlier mode is kept, and no other file is left
    // beside it.
    const Result<Exported> kept = ExportMembers(members_, path, false);
    ASSERT_FALSE(kept.ok());
    EXPECT_EQ(kept.reason(), "文件已经存在：" + path);
    EXPECT_EQ(ReadBytes(path), "the shop's own sheet");

    ASSERT_TRUE(ExportMembers(members_, path, true).ok());
    EXPECT_EQ(ReadBytes(path), kMembersCsv);
    EXPECT_EQ(ModeOf(path), mode);
    EXPECT_EQ(out_.Entries(), std::vector<std::string>{"会员.csv"});
}

TEST_F(ExportCsvTest, fileThatCannotBeWritten_tellsWhy_andWritesNothing) {
    const std::string missingFolder = out_.File("no/such/会员.csv");
    // Even with replacement allowed, a missing folder fails with a reason that names the path, and
    // nothing is created in the output folder.
    const Result<Exported> noFolder = ExportMembers(members_, missingFolder, true);
    ASSERT_FALSE(noFolder.ok());
    EXPECT_NE(noFolder.reason().find("无法写入文件 " + missingFolder), std::string::npos)
        << noFolder.reason();
    EXPECT_TRUE(out_.Entries().empty());
}

}  // namespace
}  // namespace keppora
