#pragma once

// Comma-separated values as spreadsheets open them: UTF-8 with a byte-order mark, so the
// Chinese reads right, rows ended by CR LF, and cells quoted as RFC 4180 says.

#include <cstdint>
#include <string>
#include <string_view>

namespace keppora {

class CsvWriter {
  public:
    CsvWriter();

    // A cell of text (UTF-8), quoted when it holds a comma, a quote, CR or LF. Text that
    // begins with =, +, -, @, a tab or CR gets an apostrophe in front, so a spreadsheet shows
    // it instead of running it as a formula.
    CsvWriter& Text(std::string_view text);

    // A whole number, written bare so that a spreadsheet can add it up. A sign and digits
    // cannot form a formula, so a negative number keeps its minus sign unprefixed.
    CsvWriter& Number(std::int64_t value);

    void EndRow();

    // The byte-order mark and every row ended so far.
    const std::string& bytes() const { return bytes_; }

  private:
    void StartCell();

    std::string bytes_;
    bool rowStarted_ = false;
};

}  // namespace keppora
