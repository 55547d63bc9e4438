/*
 * Tests the spreadsheet export of members and of the ledger. Each workbook is written through
 * WrittenTo into a temporary folder, then opened with XlsxReader and checked cell by cell for
 * type, value, number format and boldness. The raw sheet XML is searched for freeze panes, filters
 * and column widths. ExportMembers and ExportLedger are checked for choosing the format by file
 * name, for refusing or replacing an existing file, and for leaving no file when writing fails.
 */
#include "store/xlsx_export.h"

#include <cerrno>

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <thread>

#include "common/atomic_write_fault.h"
#include "common/gbk.h"
#include "common/store_rows.h"
#include "common/system_helpers.h"
#include "common/temp_folder.h"
#include "common/xlsx_reader.h"
#include "platform/atomic_write.h"
#include "platform/system_error.h"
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
using testing::WrittenTo;
using testing::XlsxCell;
using testing::XlsxReader;

using testing::Gbk;

// The date number format, with the year, month and day marks quoted as literal text; cells must
// carry exactly this string.
const std::string kDateFormat = "yyyy\"年\"m\"月\"d\"日\"";

// Phones and cards with leading zeros, names that look like formulas or numbers, and points of
// every kind.
const std::string kMembers =
    Gbk("[999999]\r\n密码=1234\r\n"
        "[0012345]\r\n姓名=张三\r\n手机=0123456\r\n积分=100\r\n"
        "[8880002]\r\n姓名==1+1\r\n手机=13800000001\r\n积分=12abc\r\n"
        "[8880003]\r\n姓名=1E5\r\n手机=+8613900000002\r\n积分= -5\r\n"
        "[8880004]\r\n姓名=<王&\"五\">\r\n积分=12.5\r\n"
        "[8880005]\r\n姓名=赵\r\n");

// The middle line fits no ledger form: it is counted as unreadable instead of becoming a row or
// failing the export.
const std::string kLedger =
    Gbk("50  当前时间：2026年12月3日9时5分0秒\r\n"
        "garbled\r\n"
        "-20  当前时间：2026年12月13日13时28分45秒\r\n");

// One expected cell; an empty format means the cell has no number format.
struct ExpectedCell {
    const char* ref;
    const char* type;  // "n" for a number, "text" for a text cell
    const char* value;
    const char* format = "";
};

// Each listed cell must exist, carry no formula and match its format exactly; cells not listed are
// not checked here.
void ExpectCells(const std::map<std::string, XlsxCell>& cells,
                 std::initializer_list<ExpectedCell> expected) {
    for (const ExpectedCell& want : expected) {
        SCOPED_TRACE(want.ref);
        const auto found = cells.find(want.ref);
        ASSERT_NE(found, cells.end());
        const XlsxCell& cell = found->second;
        // A number may be written with the type attribute left out, which spreadsheets read as a
        // number, and is compared within 1e-12 so time fractions need not match digit for digit.
        if (std::string(want.type) == "n") {
            EXPECT_TRUE(cell.type.empty() || cell.type == "n") << cell.type;
            EXPECT_NEAR(std::stod(cell.value), std::stod(want.value), 1e-12) << cell.value;
        } else {
            // Text may be an inline string or a shared string; the reader yields the text either
            // way.
            EXPECT_TRUE(cell.type == "inlineStr" || cell.type == "s") << cell.type;
            EXPECT_EQ(cell.value, want.value);
        }
        EXPECT_EQ(cell.format, want.format);
        EXPECT_FALSE(cell.formula);
    }
}

TEST(MembersXlsxTest, cellsKeepTheirTypes_textStaysText_wholePointsAreNumbers) {
    TempFolder out;
    const std::string path = out.File("会员.xlsx");
    const Result<Exported> written = WrittenTo(
        path, [](FileHandle file) { return WriteMembersXlsx(FolderMembers(kMembers), file); });
    ASSERT_TRUE(written.ok()) << written.reason();
    // The admin section 999999 becomes no row: five member sections give five rows, 2 to 6.
    EXPECT_EQ(written->rows, 5u);
    EXPECT_EQ(written->notWhole, 2u);  // 12abc and 12.5; no 积分 at all is none of them

    const XlsxReader book(path);
    ASSERT_TRUE(book.Intact());
    EXPECT_EQ(book.SheetNames(), std::vector<std::string>{"会员"});
    const auto cells = book.Cells(1);
    // Cards and phones stay text, so leading zeros and the plus sign survive. A name starting with
    // = is text, not a formula. Only the whole points 100 and -5 (its leading blank trimmed)
    // become numbers.
    ExpectCells(cells, {
                           {"A2", "text", "0012345"},
                           {"C2", "text", "0123456"},
                           {"D2", "n", "100"},
                           {"B3", "text", "=1+1"},
                           {"C3", "text", "13800000001"},
                           {"D3", "text", "12abc"},
                           {"B4", "text", "1E5"},
                           {"C4", "text", "+8613900000002"},
                           {"D4", "n", "-5"},
                           {"B5", "text", "<王&\"五\">"},
                           {"D5", "text", "12.5"},
                           {"B6", "text", "赵"},
                       });
    EXPECT_EQ(cells.count("D6"), 0u);  // no 积分: a blank cell
    // Member 8880004 has no phone, so its phone cell is left out.
    EXPECT_EQ(cells.count("C5"), 0u);
    // The note on points that are not whole is placed two rows below the last member row.
    EXPECT_EQ(cells.at("A8").value, NotWholeNote(2));
    EXPECT_NE(NotWholeNote(2).find("2 位会员"), std::string::npos);
}

TEST(MembersXlsxTest, headingIsBoldFrozenAndFiltered_columnsFitTheirText) {
    TempFolder out;
    const std::string path = out.File("会员.xlsx");
    ASSERT_TRUE(WrittenTo(path, [](FileHandle file) {
                    return WriteMembersXlsx(FolderMembers(kMembers), file);
                }).ok());
    const XlsxReader book(path);
    const auto cells = book.Cells(1);
    for (const char* ref : {"A1", "B1", "C1", "D1"}) {
        EXPECT_TRUE(cells.at(ref).bold) << ref;
    }
    EXPECT_EQ(cells.at("A1").value, "卡号");
    EXPECT_EQ(cells.at("D1").value, "积分");
    EXPECT_FALSE(cells.at("A2").bold);

    const std::string sheet = book.Sheet(1);
    // The split below row 1 freezes the heading, and the filter spans the heading and all five
    // member rows.
    EXPECT_NE(sheet.find(R"(ySplit="1")"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find(R"(state="frozen")"), std::string::npos);
    EXPECT_NE(sheet.find(R"(<autoFilter ref="A1:D6"/>)"), std::string::npos);
    // The phone column fits "+8613900000002" (14), the name column "<王&"五">" (5 + 2 * 2 = 9)
    // and the points column its heading with the filter button (2 * 2 + 3); one to spare each.
    EXPECT_NE(sheet.find(R"(<col min="3" max="3" width="15.)"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find(R"(<col min="2" max="2" width="10.)"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find(R"(<col min="4" max="4" width="8.)"), std::string::npos) << sheet;
}

TEST(LedgerXlsxTest, datesAndTimesAreRealDatesAndTimes_inChineseFormats) {
    TempFolder out;
    const std::string path = out.File("账目.xlsx");
    const Result<Exported> written = WrittenTo(
        path, [](FileHandle file) { return WriteLedgerXlsx(FolderLedger(kLedger), file); });
    ASSERT_TRUE(written.ok()) << written.reason();
    // Three ledger lines give two rows and one unreadable line.
    EXPECT_EQ(written->rows, 2u);
    EXPECT_EQ(written->unreadable, 1u);

    const XlsxReader book(path);
    EXPECT_EQ(book.SheetNames(), std::vector<std::string>{"账目"});
    const auto cells = book.Cells(1);
    // Day 46359 since 1899-12-30 is 2026-12-03; 9:05:00 is 32700 of a day's 86400 seconds.
    ExpectCells(cells, {
                           {"A1", "text", "日期"},
                           {"A2", "n", "46359", kDateFormat.c_str()},
                           {"B2", "n", "0.37847222222222222", "h:mm:ss"},
                           {"C2", "n", "50"},
                           {"A3", "n", "46369", kDateFormat.c_str()},
                           {"B3", "n", "0.56163194444444444", "h:mm:ss"},
                           {"C3", "n", "-20"},
                       });
    // Three columns by three rows: the garbled line leaves neither a row nor any extra cell.
    EXPECT_EQ(cells.size(), 9u);
    EXPECT_NE(book.Sheet(1).find(R"(<autoFilter ref="A1:C3"/>)"), std::string::npos);
}

TEST(LedgerXlsxTest, ledgerThatNamesShops_hasTheShopAndTheCounterAsText_afterThePoints) {
    TempFolder out;
    const std::string path = out.File("账目.xlsx");
    // Rows given directly with a shop and a counter get two more text columns after the points,
    // and a shop such as 007 stays text. The trailing 1 comes back as written->unreadable, so that
    // count passes through from the row source.
    const testing::ListedLedgerRows ledger({{{2026, 12, 3, 9, 5, 0}, 50, "南门店", "2号台"},
                                            {{2026, 12, 13, 13, 28, 45}, -20, "007", ""}},
                                           1);
    const Result<Exported> written =
        WrittenTo(path, [&](FileHandle file) { return WriteLedgerXlsx(ledger, file); });
    ASSERT_TRUE(written.ok()) << written.reason();
    // Both listed rows are written, and no unreadable line becomes a row.
    EXPECT_EQ(written->rows, 2u);
    EXPECT_EQ(written->unreadable, 1u);

    const XlsxReader book(path);
    const auto cells = book.Cells(1);
    ExpectCells(cells, {
                           {"C1", "text", "积分"},
                           {"D1", "text", "门店"},
                           {"E1", "text", "收银台"},
                           {"A2", "n", "46359", kDateFormat.c_str()},
                           {"C2", "n", "50"},
                           {"D2", "text", "南门店"},
                           {"E2", "text", "2号台"},
                           {"C3", "n", "-20"},
                           {"D3", "text", "007"},
                       });
    EXPECT_EQ(cells.count("E3"), 0u);  // no counter: a blank cell
    EXPECT_TRUE(cells.at("E1").bold);
    EXPECT_NE(book.Sheet(1).find(R"(<autoFilter ref="A1:E3"/>)"), std::string::npos);
}

TEST(LedgerXlsxTest, ledgerLongerThanASheet_goesOnInTheNextSheet) {
    TempFolder out;
    const std::string path = out.File("账目.xlsx");
    const std::string line = Gbk("7  当前时间：2026年1月2日3时4分5秒\r\n");
    const Result<Exported> written = WrittenTo(path, [&](FileHandle file) {
        // The third argument caps the data rows per sheet at 2. The three rows fill a first sheet
        // with the heading and two rows (9 cells), then a second sheet, named with (2), with the
        // heading again and one row (6 cells).
        return WriteLedgerXlsx(FolderLedger(line + line + line), file, 2);
    });
    ASSERT_TRUE(written.ok()) << written.reason();
    EXPECT_EQ(written->rows, 3u);

    const XlsxReader book(path);
    EXPECT_EQ(book.SheetNames(), (std::vector<std::string>{"账目", "账目 (2)"}));
    EXPECT_EQ(book.Cells(1).size(), 9u);
    const auto second = book.Cells(2);
    EXPECT_EQ(second.size(), 6u);
    EXPECT_EQ(second.at("A1").value, "日期");
    EXPECT_EQ(second.at("C2").value, "7");
}

TEST(LedgerXlsxTest, longLedger_compressedInPieces_readsBackWhole) {
    TempFolder out;
    const std::string path = out.File("账目.xlsx");
    constexpr int kLines = 20000;  // a sheet of several megabytes: several pieces
    std::string ledger;
    for (int line = 1; line <= kLines; ++line) {
        ledger += Gbk(std::to_string(line) + "  当前时间：2026年1月2日3时4分5秒\r\n");
    }
    const Result<Exported> written = WrittenTo(
        path, [&](FileHandle file) { return WriteLedgerXlsx(FolderLedger(ledger), file); });
    ASSERT_TRUE(written.ok()) << written.reason();
    EXPECT_EQ(written->rows, std::size_t{kLines});

    const XlsxReader book(path);
    ASSERT_TRUE(book.Intact());
    const std::string sheet = book.Sheet(1);
    std::size_t rows = 0;
    // Counts the row elements by their opening tag; the heading makes one more than the lines.
    for (std::size_t at = 0; (at = sheet.find("<row ", at)) != std::string::npos; ++at) {
        ++rows;
    }
    EXPECT_EQ(rows, std::size_t{kLines} + 1);
    // The first, last and two middle rows are looked up by their exact XML, so rows lost or
    // doubled while the sheet is compressed in pieces would show.
    for (const int line : {1, 8000, 8001, kLines}) {
        const std::string row = std::to_string(line + 1);
        EXPECT_NE(sheet.find("<c r=\"C" + row + "\"><v>" + std::to_string(line) + "</v></c></row>"),
                  std::string::npos)
            << line;
    }
    EXPECT_TRUE(sheet.ends_with("</worksheet>"));
    EXPECT_NE(sheet.find("<autoFilter ref=\"A1:C20001\"/>"), std::string::npos);
}

// Shares the parsed members and ledger and a fresh output folder among the export tests.
class ExportXlsxTest : public ::testing::Test {
  protected:
    const MemberTable members_ = FolderMembers(kMembers);
    const LedgerFileRows ledger_ = FolderLedger(kLedger);
    TempFolder out_;
};

TEST_F(ExportXlsxTest, nameEndingInXlsx_writesAWorkbook_otherNamesCsv) {
    // With a mask of 022 a plain create would leave the file readable by others, so the owner-only
    // check below shows the export sets the mode itself.
    const testing::ScopedFileMask mask(022);
    // The suffix is matched without regard to case and only the last suffix counts: .XLSX gives a
    // zip workbook, .xlsx.csv a CSV beginning with the UTF-8 byte order mark.
    const Result<Exported> book = ExportMembers(members_, out_.File("会员.XLSX"), false);
    const Result<Exported> csv = ExportMembers(members_, out_.File("会员.xlsx.csv"), false);
    ASSERT_TRUE(book.ok()) << book.reason();
    ASSERT_TRUE(csv.ok()) << csv.reason();
    EXPECT_EQ(book->notWhole, 2u);
    EXPECT_EQ(csv->notWhole, 2u);
    EXPECT_TRUE(ReadBytes(out_.File("会员.XLSX")).starts_with("PK\x03\x04"));
    EXPECT_TRUE(ReadBytes(out_.File("会员.xlsx.csv")).starts_with("\xEF\xBB\xBF卡号,"));
    EXPECT_TRUE(testing::OnlyOwnerMayRead(out_.File("会员.XLSX")));
    // Only the two outputs are in the folder; no temporary file is left beside them.
    EXPECT_EQ(out_.Entries(), (std::vector<std::string>{"会员.XLSX", "会员.xlsx.csv"}));
}

TEST_F(ExportXlsxTest, existingFile_isReplacedOnlyWhenAsked_keepingItsPermissions) {
    const std::string path = out_.File("账目.xlsx");
    WriteBytes(path, "the shop's own sheet");
    // The replaced file must end with the mode read here, not with the mode a fresh export would
    // get.
    ASSERT_TRUE(testing::SetModeWhereKept(path, 0644));
    const unsigned mode = ModeOf(path);

    // Without the replace flag an existing file is refused with a message naming its path, and its
    // bytes stay as they were.
    const Result<Exported> kept = ExportLedger(ledger_, path, false);
    ASSERT_FALSE(kept.ok());
    EXPECT_EQ(kept.reason(), "文件已经存在：" + path);
    EXPECT_EQ(ReadBytes(path), "the shop's own sheet");

    ASSERT_TRUE(ExportLedger(ledger_, path, true).ok());
    EXPECT_TRUE(XlsxReader(path).Intact());
    EXPECT_EQ(ModeOf(path), mode);
    EXPECT_EQ(out_.Entries(), std::vector<std::string>{"账目.xlsx"});
}

TEST_F(ExportXlsxTest, failures_tellWhy_andLeaveNoFile) {
    const std::string path = out_.File("会员.xlsx");
    {
        // A failure at the rename step must leave neither the target nor a temporary in the
        // folder.
        const AtomicWriteFault fault(AtomicWriteStep::Rename);
        EXPECT_FALSE(ExportLedger(ledger_, path, false).ok());
    }
    EXPECT_TRUE(out_.Entries().empty());
    {
        const AtomicWriteFault fault(AtomicWriteStep::Write);  // the disk fills up
        const Result<Exported> full = ExportMembers(members_, path, false);
        ASSERT_FALSE(full.ok());
        // The message joins the path and the system's text for the error, here a full disk.
        EXPECT_EQ(full.reason(), "无法写入文件 " + path + "：" + SystemErrorText(ENOSPC));
    }
    EXPECT_TRUE(out_.Entries().empty());

    // A cell longer than a spreadsheet holds fails the workbook while it is written.
    const Result<Exported> tooLong = ExportMembers(
        FolderMembers("[8880001]\r\n" + Gbk("姓名=") + std::string(40000, 'x') + "\r\n"), path,
        false);
    ASSERT_FALSE(tooLong.ok());
    // 40000 characters exceed the 32767 a spreadsheet cell holds, so this failure arises while the
    // workbook is being written, and it too leaves no file.
    EXPECT_TRUE(tooLong.reason().starts_with("无法写入文件 " + path + "：")) << tooLong.reason();
    EXPECT_TRUE(out_.Entries().empty());
}

}  // namespace
}  // namespace keppora
