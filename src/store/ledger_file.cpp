/*
 * Appends one line to the data folder's ledger file through AppendLine.
 */
#include "store/ledger_file.h"

#include "store/append_line.h"

namespace keppora {

Append AppendLedgerEntry(const StorePaths& paths, std::string_view line) {
    return AppendLine(LedgerPath(paths), line);
}

}  // namespace keppora
