/*
 * Builds a whole CSV text in one growing string that begins with the byte-order mark. StartCell
 * puts a comma before every cell except a row's first, and EndRow ends the row and resets that
 * flag. Text guards and quotes cells, while Number writes digits bare.
 */
#include "platform/csv.h"

namespace keppora {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kFormulaStarts = "=+-@\t\r";
constexpr std::string_view kNeedsQuotes = ",\"\r\n";

}  // namespace

CsvWriter::CsvWriter() : bytes_(kByteOrderMark) {}

void CsvWriter::StartCell() {
    if (rowStarted_) {
        bytes_ += ',';
    }
    rowStarted_ = true;
}

CsvWriter& CsvWriter::Text(std::string_view text) {
    StartCell();
    // The apostrophe goes inside the quotes when the cell is quoted. So -5,3 becomes "'-5,3" and
    // stays one cell.
    const bool guarded = !text.empty() && kFormulaStarts.find(text.front()) != std::string::npos;
    if (text.find_first_of(kNeedsQuotes) == std::string_view::npos) {
        if (guarded) {
            bytes_ += '\'';
        }
        bytes_ += text;
        return *this;
    }
    bytes_ += '"';
    if (guarded) {
        bytes_ += '\'';
    }
    // A quote inside the text is doubled, so a"b becomes "a""b".
    for (const char c : text) {
        if (c == '"') {
            bytes_ += '"';
        }
        bytes_ += c;
    }
    bytes_ += '"';
    return *this;
}

CsvWriter& CsvWriter::Number(std::int64_t value) {
    StartCell();
    bytes_ += std::to_string(value);
    return *this;
}

void CsvWriter::EndRow() {
    bytes_ += "\r\n";
    rowStarted_ = false;
}

}  // namespace keppora
