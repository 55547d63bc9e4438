/*
 * Passes each ledger entry to AppendLine at the ledger path.
 */
#include "store/folder/ledger_file.h"

namespace keppora {

Result<Appended> AppendLedgerEntry(const StorePaths& paths, std::string_view line) {
    return AppendLine(paths.ledgerPath, line);
}

}  // namespace keppora
