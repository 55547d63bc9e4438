#pragma once

// A spreadsheet workbook (Office Open XML, .xlsx) written row by row with typed cells, so that
// text stays text (a phone keeps its leading zero, a name never runs as a formula) and numbers,
// dates and times are what a spreadsheet adds up and sorts. Rows go to disk as they are ended,
// so a million of them take little memory; the file itself is made when the workbook closes.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace keppora {

class XlsxWorkbook;

// One sheet: a bold heading row that stays in view and filters the table, then the rows. Each
// column is made as wide as its widest cell, a Chinese character counting as two.
class XlsxSheet {
  public:
    // The rows a sheet holds below its heading, as spreadsheets allow.
    static constexpr std::size_t kMaxRows = 1048575;

    void Text(const std::string& utf8);  // empty text leaves the cell blank
    void Number(std::int64_t value);
    void Date(int year, int month, int day);      // shown as 2026年12月3日
    void Time(int hour, int minute, int second);  // shown as 9:05:00
    void EndRow();

    std::size_t rows() const { return rows_; }

    // Ends the table; a note that is not empty goes below it, after an empty row.
    void Finish(const std::string& note);

  private:
    friend class XlsxWorkbook;
    XlsxSheet(XlsxWorkbook& book, lxw_worksheet* sheet, std::size_t columns);
    void Fit(std::size_t width);

    XlsxWorkbook* book_;
    lxw_worksheet* sheet_;
    std::vector<std::size_t> widths_;
    std::size_t rows_ = 0;  // below the heading
    std::size_t column_ = 0;
};

class XlsxWorkbook {
  public:
    // Writes to `path` when closed; the file is opened by name then.
    explicit XlsxWorkbook(const std::string& path);
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    // A new sheet, its heading written. Add the next sheet only when this one is finished.
    XlsxSheet AddSheet(const std::string& name, std::initializer_list<std::string> headings);

    // Writes the file. Fails with the first cell that could not be written, or the write's own
    // failure.
    [[nodiscard]] Status Close();

  private:
    friend class XlsxSheet;
    void Check(int error);

    lxw_workbook* book_;
    lxw_format* heading_ = nullptr;
    lxw_format* date_ = nullptr;
    lxw_format* time_ = nullptr;
    int firstError_ = 0;
};

}  // namespace keppora
