#pragma once

// The counter's own files in its folder (the queue, the cards last seen) hold one record per
// line: its fields, separated by tabs, and a checksum of them. A line a crash cut short, or one a
// failing disk damaged, is told from a whole one. The format is our own, never a shop file: the
// fields are the program's UTF-8 text, with backslash, tab, CR and LF escaped.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keppora {

using RecordFields = std::vector<std::string>;

// The record's line, ending in LF.
std::string RecordLine(const RecordFields& fields);

// One line of a log as read back.
struct LogLine {
    std::uint64_t offset = 0;            // where it starts in the file
    std::string_view bytes;              // without its LF
    std::optional<RecordFields> fields;  // nothing when the line is damaged
};

// The whole lines of `bytes`, which starts at `offset` in its file. `end` is where the last of
// them ends: bytes after it are a line without its LF, one a crash cut short or one still being
// written.
struct LogLines {
    std::vector<LogLine> lines;
    std::uint64_t end = 0;
};
LogLines SplitLog(std::string_view bytes, std::uint64_t offset);

// The line's text for a person, with the same escapes as a field (bytes that are no UTF-8 as
// \xNN), so that a damaged line can be shown as it is.
std::string ShownLine(std::string_view bytes);

}  // namespace keppora
