/*
 * Writes a workbook's sheets as rows of XML that are compressed a piece at a time, then puts each
 * sheet and the package parts into the zip. An XlsxSheet appends cells to xml_ through OpenCell,
 * WriteText and Fit, ends rows with CloseRow, and hands xml_ to pieces_ once it passes about 1
 * MiB. Its Finish then builds the sheet's head, whose widths and dimension are known only at the
 * end, and gives head, pieces and tail to the workbook. XlsxWorkbook keeps the first failure and
 * adds no part after it. Its Close writes the package parts and the zip directory.
 */
#include "platform/xlsx_workbook.h"

#include <algorithm>
#include <charconv>
#include <chrono>

namespace keppora {
namespace {

// Rows are handed to the compression in pieces of about this size.
constexpr std::size_t kPieceSize = std::size_t{1} << 20;

// A filter button sits in each heading cell, beside the text.
constexpr std::size_t kFilterButtonWidth = 3;
// Head caps each column at this width after adding one character of margin.
constexpr std::size_t kMaxColumnWidth = 60;
// Date and time cells get these fixed widths, whatever their value.
constexpr std::size_t kDateWidth = 14;  // 2026年12月13日
constexpr std::size_t kTimeWidth = 8;   // 13:28:45

// Characters as a spreadsheet lays them out: one outside the Latin and related scripts (every
// Chinese character among them) takes the room of two.
std::size_t DisplayWidth(std::string_view utf8) {
    // Counts by lead byte only: a byte from 0xE0 up starts a three- or four-byte character and
    // counts two. ASCII and two-byte leads count one, and continuation bytes (0x80 to 0xBF) count
    // nothing, so "A中" gives 1 + 2 = 3.
    std::size_t width = 0;
    for (const char byte : utf8) {
        const auto value = static_cast<unsigned char>(byte);
        if (value >= 0xE0) {
            width += 2;  // leads a character of three or four bytes
        } else if (value < 0x80 || value >= 0xC0) {
            width += 1;
        }
    }
    return width;
}

// Counts code points by skipping continuation bytes, so kMaxTextLength is checked against
// characters, not bytes: "中文" is six bytes but two characters.
std::size_t Characters(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    }));
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Days since 1899-12-30, as spreadsheets number dates (right from March 1900 on).
std::int64_t DateSerial(int year, int month, int day) {
    using namespace std::chrono;
    // Both days go through sys_days, so the difference is in whole days across month lengths and
    // leap years; 1900-03-01 gives 61.
    const sys_days date{std::chrono::year(year) / month / day};
    const sys_days epoch{std::chrono::year(1899) / 12 / 30};
    return (date - epoch).count();
}

template <typename Number>
void AppendNumber(std::string& xml, Number value) {
    // to_chars writes no terminating zero and uses no locale, so only the bytes up to the returned
    // end are appended.
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    xml.append(digits, end);
}

// A column width in characters as a spreadsheet stores it: the characters' pixels at 7 each,
// with 5 of padding, in 256ths of a character.
double StoredWidth(std::size_t characters) {
    // Example: 10 characters are 75 pixels, and 75 / 7 × 256 = 2742.86 is cut to 2742, so 2742 /
    // 256 = 10.7109375 is stored.
    const double pixels = static_cast<double>(characters) * 7 + 5;
    return static_cast<double>(static_cast<int>(pixels / 7 * 256)) / 256;
}

}  // namespace

// Writes the heading row at once: each heading is a bold text cell, its column sized for the text
// plus the filter button, and CloseRow then moves on to row 2. Letters for every heading column
// are worked out once, here.
XlsxSheet::XlsxSheet(XlsxWorkbook& book, std::string name, const std::vector<std::string>& headings)
    : book_(&book), widths_(headings.size(), 0) {
    entry_.name = std::move(name);
    entry_.columns = headings.size();
    for (std::size_t column = 0; column < headings.size(); ++column) {
        columnLetters_.push_back(ColumnLetters(column));
    }
    // Room for a piece and an eighth more, since CloseRow hands xml_ over only after a row has
    // pushed it past kPieceSize.
    xml_.reserve(kPieceSize + kPieceSize / 8);
    for (const std::string& heading : headings) {
        OpenCell(XlsxStyle::Bold, true);
        WriteText(heading);
        Fit(DisplayWidth(heading) + kFilterButtonWidth);
    }
    CloseRow();
}

void XlsxSheet::OpenCell(XlsxStyle style, bool text) {
    // sheetRow_ counts the heading, so a row above kMaxRows + 1 is past what a spreadsheet holds.
    // The workbook keeps that failure and Close reports it, while the cell is still written here.
    if (sheetRow_ > kMaxRows + 1) {
        book_->Fail(Status::Fail("一张工作表最多只能放 1048576 行"));
    }
    // A row is opened by its first cell, so a row whose cells are all empty text writes no row
    // element.
    if (!rowOpen_) {
        xml_ += "<row r=\"";
        xml_ += rowNumber_;
        xml_ += "\">";
        rowOpen_ = true;
    }
    xml_ += "<c r=\"";
    // Columns past the headings have their letters computed on each use.
    xml_ += column_ < columnLetters_.size() ? columnLetters_[column_] : ColumnLetters(column_);
    xml_ += rowNumber_;
    // Plain is the default style 0, so its attribute is left out. The quote after the reference is
    // closed by whichever ending follows, for example <c r="B3" s="1" t="inlineStr">.
    if (style != XlsxStyle::Plain) {
        xml_ += "\" s=\"";
        AppendNumber(xml_, static_cast<int>(style));
    }
    xml_ += text ? "\" t=\"inlineStr\">" : "\">";
}

void XlsxSheet::WriteText(std::string_view utf8) {
    if (Characters(utf8) > kMaxTextLength) {
        book_->Fail(Status::Fail("有一格的文字超过 32767 个字符"));
    }
    // XML readers may drop blanks at either end, so such text is marked to keep them. Emptiness is
    // checked first because front and back need a character.
    const bool keepBlanks = !utf8.empty() && (IsBlank(utf8.front()) || IsBlank(utf8.back()));
    xml_ += keepBlanks ? "<is><t xml:space=\"preserve\">" : "<is><t>";
    AppendXmlText(xml_, utf8);
    xml_ += "</t></is></c>";
}

void XlsxSheet::Fit(std::size_t width) {
    // Only heading columns have widths; a cell beyond them still advances the column.
    if (column_ < widths_.size()) {
        widths_[column_] = std::max(widths_[column_], width);
    }
    ++column_;
}

void XlsxSheet::Text(const std::string& utf8) {
    // Empty text writes no cell, but Fit still moves to the next column, so the following cell
    // keeps its own reference.
    if (!utf8.empty()) {
        OpenCell(XlsxStyle::Plain, true);
        WriteText(utf8);
    }
    Fit(DisplayWidth(utf8));
}

void XlsxSheet::Number(std::int64_t value) {
    OpenCell(XlsxStyle::Plain, false);
    xml_ += "<v>";
    const std::size_t start = xml_.size();
    AppendNumber(xml_, value);
    // The column is sized by the characters written, the minus sign included: -1200 counts 5.
    const std::size_t digits = xml_.size() - start;
    xml_ += "</v></c>";
    Fit(digits);
}

void XlsxSheet::Date(int year, int month, int day) {
    OpenCell(XlsxStyle::Date, false);
    xml_ += "<v>";
    AppendNumber(xml_, DateSerial(year, month, day));
    xml_ += "</v></c>";
    Fit(kDateWidth);
}

void XlsxSheet::Time(int hour, int minute, int second) {
    OpenCell(XlsxStyle::Time, false);
    xml_ += "<v>";
    // A time is stored as its fraction of a day: 9:05:00 is 32700 / 86400 ≈ 0.3785.
    AppendNumber(xml_, (hour * 3600.0 + minute * 60.0 + second) / 86400.0);
    xml_ += "</v></c>";
    Fit(kTimeWidth);
}

void XlsxSheet::CloseRow() {
    if (rowOpen_) {
        xml_ += "</row>";
        rowOpen_ = false;
    }
    column_ = 0;
    // The next row's number is kept as text because every cell of that row writes it into its
    // reference.
    rowNumber_ = std::to_string(++sheetRow_);
    // Pieces are handed over only between rows, so each one ends with a whole row. xml_ is cleared
    // after the move because a moved-from string's content is unspecified.
    if (xml_.size() >= kPieceSize) {
        pieces_.Add(std::move(xml_));
        xml_.clear();
        xml_.reserve(kPieceSize + kPieceSize / 8);
    }
}

void XlsxSheet::EndRow() {
    CloseRow();
    // Only rows ended through here count in rows_; the constructor's CloseRow for the heading does
    // not.
    ++rows_;
}

// Built at Finish because the last row and the column widths depend on every row. Finish calls
// this before adding the sheet to the book's list, so the first sheet finished is selected. The
// pane freezes row 1.
std::string XlsxSheet::Head(std::size_t lastRow) const {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<dimension ref=\"A1:" +
        columnLetters_.back() + std::to_string(lastRow) + "\"/><sheetViews><sheetView " +
        (book_->sheets_.empty() ? "tabSelected=\"1\" " : "") +
        "workbookViewId=\"0\">"
        "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
        "<selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/>"
        "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/><cols>";
    for (std::size_t column = 0; column < widths_.size(); ++column) {
        const std::string number = std::to_string(column + 1);
        xml += "<col min=\"" + number + "\" max=\"" + number + "\" width=\"";
        // Example: a heading 卡号 has width 4, plus the button gives 7, and the margin makes 8.
        AppendNumber(xml, StoredWidth(std::min(widths_[column] + 1, kMaxColumnWidth)));
        xml += "\" customWidth=\"1\"/>";
    }
    return xml + "</cols><sheetData>";
}

std::string XlsxSheet::Tail() const {
    // The filter covers only the heading and the table rows, from entry_.rows, so a note below the
    // table lies outside it.
    return "</sheetData><autoFilter ref=\"" + FilterRange(entry_, false) +
           "\"/><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
           "header=\"0.3\" footer=\"0.3\"/></worksheet>";
}

void XlsxSheet::Finish(const std::string& note) {
    // A second call does nothing, so the sheet goes into the book once.
    if (finished_) {
        return;
    }
    finished_ = true;
    // A row that has cells but no EndRow is ended and counted.
    if (rowOpen_) {
        EndRow();
    }
    entry_.rows = rows_ + 1;
    std::size_t lastRow = entry_.rows;
    if (!note.empty()) {
        lastRow += 2;  // below an empty row
        // The note's row is numbered directly and closed by hand rather than through CloseRow, so
        // rows_ and sheetRow_ stay as they are. With a heading and three rows, row 5 is left empty
        // and the note goes on row 6.
        rowNumber_ = std::to_string(lastRow);
        OpenCell(XlsxStyle::Plain, true);
        WriteText(note);
        xml_ += "</row>";
        rowOpen_ = false;
    }
    // The head goes before the compressed pieces, and the last rows plus the tail go after them,
    // so the sheet reads in order though its head was made last.
    const DeflatedStream sheet = pieces_.Finish(Head(lastRow), xml_ + Tail());
    xml_.clear();
    // The part number is the sheet's place among finished sheets: the first one finished is sheet
    // 1.
    book_->sheets_.push_back(entry_);
    book_->AddPart(SheetPartName(book_->sheets_.size()), sheet);
}

XlsxWorkbook::XlsxWorkbook(FileHandle file) : zip_(file) {}

XlsxSheet XlsxWorkbook::AddSheet(const std::string& name,
                                 const std::vector<std::string>& headings) {
    return XlsxSheet(*this, name, headings);
}

// A later failure, or an ok status, leaves the first failure as it is.
void XlsxWorkbook::Fail(const Status& failure) {
    if (failure_.ok()) {
        failure_ = failure;
    }
}

void XlsxWorkbook::AddPart(const std::string& name, const DeflatedStream& data) {
    // After a failure no more parts are written into the zip.
    if (failure_.ok()) {
        Fail(zip_.Add(name, data));
    }
}

Status XlsxWorkbook::Close() {
    // Each package part is small and is compressed whole, as one piece with no head.
    const auto whole = [](std::string_view xml) { return DeflatePieces().Finish({}, xml); };
    // These parts list the sheets by count and by entry, so they are written only after every
    // sheet is finished.
    AddPart("[Content_Types].xml", whole(ContentTypesXml(sheets_.size())));
    AddPart("_rels/.rels", whole(PackageRelationshipsXml()));
    AddPart("xl/workbook.xml", whole(WorkbookXml(sheets_)));
    AddPart("xl/_rels/workbook.xml.rels", whole(WorkbookRelationshipsXml(sheets_.size())));
    AddPart("xl/styles.xml", whole(StylesXml()));
    // The directory is written only if every part went in. The result is the first failure, or
    // else the directory write's own status.
    if (failure_.ok()) {
        Fail(zip_.Finish());
    }
    return failure_;
}

}  // namespace keppora
