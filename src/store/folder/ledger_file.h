#pragma once

#include <string_view>

#include "store/folder/append_line.h"
#include "store/folder/store_paths.h"

namespace keppora {

// Appends the line and CR LF to the existing ledger file. The ledger is never created here:
// a shop starts keeping it by creating the file.
Result<Appended> AppendLedgerEntry(const StorePaths& paths, std::string_view line);

}  // namespace keppora
