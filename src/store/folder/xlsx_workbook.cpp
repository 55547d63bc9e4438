/*
 * Drives the xlsxwriter library through XlsxWorkbook and XlsxSheet: the workbook opens in
 * constant-memory mode with bold, date and time formats, and AddSheet writes a heading row. Text,
 * Number, Date and Time each write one cell and step one column right, and EndRow steps down.
 * Every library result goes to Check, which keeps the first error, so writing carries on and Close
 * reports it. Each cell widens its column's recorded width, and Finish turns those widths into
 * column sizes.
 */
#include "store/folder/xlsx_workbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <chrono>

namespace keppora {
namespace {

// A filter button sits in each heading cell, beside the text.
constexpr std::size_t kFilterButtonWidth = 3;
constexpr std::size_t kMaxColumnWidth = 60;
constexpr std::size_t kDateWidth = 14;  // 2026年12月13日
constexpr std::size_t kTimeWidth = 8;   // 13:28:45

// Characters as a spreadsheet lays them out: one outside the Latin and related scripts (every
// Chinese character among them) takes the room of two.
std::size_t DisplayWidth(std::string_view utf8) {
    std::size_t width = 0;
    for (const char byte : utf8) {
        const auto value = static_cast<unsigned char>(byte);
        // Bytes from 0xE0 lead three- or four-byte characters and count two, ASCII and two-byte
        // leads count one, and continuation bytes 0x80 to 0xBF count nothing, so "a中" gives 3.
        if (value >= 0xE0) {
            width += 2;  // leads a character of three or four bytes
        } else if (value < 0x80 || value >= 0xC0) {
            width += 1;
        }
    }
    return width;
}

// Days since 1899-12-30, as spreadsheets number dates (right from March 1900 on).
double DateSerial(int year, int month, int day) {
    using namespace std::chrono;
    const sys_days date{std::chrono::year(year) / month / day};
    const sys_days epoch{std::chrono::year(1899) / 12 / 30};
    // For example, 1900-03-01 is 61 days after the epoch.
    return static_cast<double>((date - epoch).count());
}

std::string Reason(int error) {
    switch (error) {
        case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
            return "有一格的文字超过 32767 个字符";
        case LXW_ERROR_CREATING_XLSX_FILE:
            return "无法创建文件";
        case LXW_ERROR_CREATING_TMPFILE:
            return "无法创建临时文件";
        default:
            return lxw_strerror(static_cast<lxw_error>(error));  // the library's own words
    }
}

}  // namespace

XlsxSheet::XlsxSheet(XlsxWorkbook& book, lxw_worksheet* sheet, std::size_t columns)
    : book_(&book), sheet_(sheet), widths_(columns, 0) {}

void XlsxSheet::Fit(std::size_t width) {
    if (column_ < widths_.size()) {
        widths_[column_] = std::max(widths_[column_], width);
    }
    ++column_;
}

void XlsxSheet::Text(const std::string& utf8) {
    if (sheet_ != nullptr && !utf8.empty()) {
        // Data goes one row below rows_, as row 0 holds the heading; an empty text writes nothing
        // yet still takes its column's place.
        book_->Check(worksheet_write_string(sheet_, static_cast<lxw_row_t>(rows_ + 1),
                                            static_cast<lxw_col_t>(column_), utf8.c_str(),
                                            nullptr));
    }
    Fit(DisplayWidth(utf8));
}

void XlsxSheet::Number(std::int64_t value) {
    if (sheet_ != nullptr) {
        book_->Check(worksheet_write_number(sheet_, static_cast<lxw_row_t>(rows_ + 1),
                                            static_cast<lxw_col_t>(column_),
                                            static_cast<double>(value), nullptr));
    }
    // The width is the decimal length with any minus sign, so -1500 counts 5; the buffer holds any
    // int64.
    char digits[24];
    Fit(static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr -
                                 digits));
}

void XlsxSheet::Date(int year, int month, int day) {
    if (sheet_ != nullptr) {
        book_->Check(worksheet_write_number(sheet_, static_cast<lxw_row_t>(rows_ + 1),
                                            static_cast<lxw_col_t>(column_),
                                            DateSerial(year, month, day), book_->date_));
    }
    Fit(kDateWidth);
}

void XlsxSheet::Time(int hour, int minute, int second) {
    if (sheet_ != nullptr) {
        // A time is a fraction of a day: 9:05:00 is 32700 seconds, about 0.3785.
        const double seconds = hour * 3600.0 + minute * 60.0 + second;
        book_->Check(worksheet_write_number(sheet_, static_cast<lxw_row_t>(rows_ + 1),
                                            static_cast<lxw_col_t>(column_), seconds / 86400.0,
                                            book_->time_));
    }
    Fit(kTimeWidth);
}

void XlsxSheet::EndRow() {
    ++rows_;
    column_ = 0;
}

void XlsxSheet::Finish(const std::string& note) {
    if (sheet_ == nullptr) {
        return;
    }
    for (std::size_t column = 0; column < widths_.size(); ++column) {
        const auto col = static_cast<lxw_col_t>(column);
        // Each width gets one spare character and is capped at kMaxColumnWidth.
        const std::size_t width = std::min(widths_[column] + 1, kMaxColumnWidth);
        book_->Check(worksheet_set_column(sheet_, col, col, static_cast<double>(width), nullptr));
    }
    worksheet_freeze_panes(sheet_, 1, 0);
    // The filter spans the heading row 0 through the last data row, rows_, over every column.
    book_->Check(worksheet_autofilter(sheet_, 0, 0, static_cast<lxw_row_t>(rows_),
                                      static_cast<lxw_col_t>(widths_.size() - 1)));
    if (!note.empty()) {
        // With three data rows in rows 1 to 3, the note goes to row 5 and row 4 stays empty.
        book_->Check(worksheet_write_string(sheet_, static_cast<lxw_row_t>(rows_ + 2), 0,
                                            note.c_str(), nullptr));
    }
}

XlsxWorkbook::XlsxWorkbook(const std::string& path) {
    // Each row goes to a temporary file as soon as the next begins, instead of staying in memory.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    book_ = workbook_new_opt(path.c_str(), &options);
    // A failed allocation leaves book_ null: AddSheet then gives sheets that write nothing, and
    // Close fails with this error.
    if (book_ == nullptr) {
        Check(LXW_ERROR_MEMORY_MALLOC_FAILED);
        return;
    }
    heading_ = workbook_add_format(book_);
    format_set_bold(heading_);
    date_ = workbook_add_format(book_);
    format_set_num_format(date_, "yyyy\"年\"m\"月\"d\"日\"");
    time_ = workbook_add_format(book_);
    format_set_num_format(time_, "h:mm:ss");
}

XlsxWorkbook::~XlsxWorkbook() {
    if (book_ != nullptr) {
        lxw_workbook_free(book_);  // never closed: nothing was written
    }
}

XlsxSheet XlsxWorkbook::AddSheet(const std::string& name,
                                 std::initializer_list<std::string> headings) {
    lxw_worksheet* sheet = book_ != nullptr ? workbook_add_worksheet(book_, name.c_str()) : nullptr;
    if (book_ != nullptr && sheet == nullptr) {
        // A null sheet from a live book is recorded as a sheet name already used.
        Check(LXW_ERROR_SHEETNAME_ALREADY_USED);
    }
    XlsxSheet added(*this, sheet, headings.size());
    for (const std::string& heading : headings) {
        if (sheet != nullptr) {
            Check(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(added.column_),
                                         heading.c_str(), heading_));
        }
        // The heading's width leaves room for the filter button; column_ is then reset so the
        // first data cell lands in column 0.
        added.Fit(DisplayWidth(heading) + kFilterButtonWidth);
    }
    added.column_ = 0;
    return added;
}

void XlsxWorkbook::Check(int error) {
    // Only the first failure is kept; later ones are dropped, and a success result leaves it as it
    // was.
    if (firstError_ == LXW_NO_ERROR) {
        firstError_ = error;
    }
}

Status XlsxWorkbook::Close() {
    if (book_ == nullptr) {
        // Reached when the book was never created; the allocation error recorded then is reported.
        return Status::Fail(Reason(firstError_));
    }
    const lxw_error closed = workbook_close(book_);  // frees it, written or not
    // Nulled at once so the destructor does not free it a second time.
    book_ = nullptr;
    Check(closed);
    // An earlier cell failure outranks the close's own result, as Check keeps the first.
    return firstError_ == LXW_NO_ERROR ? Status::Ok() : Status::Fail(Reason(firstError_));
}

}  // namespace keppora
