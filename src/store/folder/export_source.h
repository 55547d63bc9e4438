#pragma once

// Exports from a data folder: the file of the kind asked for, read once, and where an export
// may not go.

#include <string>

#include "platform/status.h"
#include "store/folder/store_paths.h"
#include "store/store.h"

namespace keppora {

// Reads the data folder's file of that kind and writes it to `path`, as ExportMembers and
// ExportLedger (store/export_file.h) say. Fails without reading when `path` lies in the data
// folder: a name chosen by mistake (or a link) must never put a spreadsheet in place of vip.ini,
// the ledger or a card's history.
Result<Exported> ExportFile(const StorePaths& paths, ExportKind kind, const std::string& path,
                            bool replace);

}  // namespace keppora
