#pragma once

// A spreadsheet workbook (Office Open XML, .xlsx) written row by row with typed cells, so that
// text stays text (a phone keeps its leading zero, a name never runs as a formula) and numbers,
// dates and times are what a spreadsheet adds up and sorts. A sheet's rows are compressed as
// they come, on every core, and only the compressed bytes wait until the sheet ends; then the
// sheet goes into the file, so a long ledger takes a fifth of its sheet's size in memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/deflate_pieces.h"
#include "platform/status.h"
#include "platform/xlsx_package.h"
#include "platform/zip_writer.h"

namespace keppora {

class XlsxWorkbook;

// One sheet: a bold heading row that stays in view and filters the table, then the rows. Each
// column is made as wide as its widest cell, a Chinese character counting as two.
class XlsxSheet {
  public:
    // The rows a sheet holds below its heading, as spreadsheets allow; a cell below them fails
    // the workbook.
    static constexpr std::size_t kMaxRows = 1048575;
    // A cell holds at most this many characters.
    static constexpr std::size_t kMaxTextLength = 32767;

    void Text(const std::string& utf8);  // empty text leaves the cell blank
    void Number(std::int64_t value);
    void Date(int year, int month, int day);      // shown as 2026年12月3日
    void Time(int hour, int minute, int second);  // shown as 9:05:00
    void EndRow();

    std::size_t rows() const { return rows_; }

    // Ends the table and puts the sheet into the workbook; a note that is not empty goes below
    // the table, after an empty row.
    void Finish(const std::string& note);

  private:
    friend class XlsxWorkbook;
    XlsxSheet(XlsxWorkbook& book, std::string name, const std::vector<std::string>& headings);

    void OpenCell(XlsxStyle style, bool text);
    void WriteText(std::string_view utf8);
    void CloseRow();
    void Fit(std::size_t width);
    std::string Head(std::size_t lastRow) const;
    std::string Tail() const;

    XlsxWorkbook* book_;
    XlsxSheetEntry entry_;
    std::vector<std::string> columnLetters_;
    std::vector<std::size_t> widths_;
    std::size_t rows_ = 0;  // below the heading
    std::size_t column_ = 0;
    std::size_t sheetRow_ = 1;  // the row being written, from 1
    std::string rowNumber_ = "1";
    bool rowOpen_ = false;
    bool finished_ = false;
    std::string xml_;  // rows not yet handed to the compression
    DeflatePieces pieces_;
};

class XlsxWorkbook {
  public:
    // Writes into the file open for writing as `file`, from its start; the file stays
    // open, its owner's to close.
    explicit XlsxWorkbook(FileHandle file);
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    // A new sheet, its heading written. Add the next sheet only when this one is finished.
    XlsxSheet AddSheet(const std::string& name, const std::vector<std::string>& headings);

    // Writes the parts around the sheets. Fails with the first cell that could not be written,
    // or the write's own failure.
    [[nodiscard]] Status Close();

  private:
    friend class XlsxSheet;
    void Fail(const Status& failure);  // the first failure is the one told
    void AddPart(const std::string& name, const DeflatedStream& data);

    ZipWriter zip_;
    std::vector<XlsxSheetEntry> sheets_;
    Status failure_ = Status::Ok();
};

}  // namespace keppora
