#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"
#include "store/store_paths.h"

namespace keppora {

enum class HistoryState {
    Read,            // the file held text
    MissingOrEmpty,  // no file, or zero bytes
    Unreadable,      // the file exists but could not be read; status says why
};

struct History {
    std::string text;  // UTF-8, for display
    HistoryState state = HistoryState::MissingOrEmpty;
    Status status = Status::Ok();
};

History ReadHistory(const StorePaths& paths, std::string_view card);

// Creates or replaces the card's history file with the remark, which has no line end.
Status CreateHistory(const StorePaths& paths, std::string_view card, std::string_view remark);

struct Append {
    bool appended = false;  // false with an ok status: the file is missing, nothing to do
    Status status = Status::Ok();
};

// Appends the line and CR LF to the card's existing history file.
Append AppendHistoryEntry(const StorePaths& paths, std::string_view card, std::string_view line);

}  // namespace keppora
