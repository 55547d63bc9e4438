#pragma once

// An export in the format its file name asks for: a workbook for a name ending in .xlsx, CSV
// for any other.

#include <string>
#include <string_view>

#include "platform/status.h"
#include "store/ledger_rows.h"
#include "store/member_table.h"
#include "store/store.h"

namespace keppora {

// Whether the name ends in .xlsx, in any case.
bool IsXlsxName(std::string_view path);

// Writes the members, or the ledger, to `path` in the format the name asks for. A file already
// at `path` is replaced only when `replace` says so; otherwise the export fails and, even should
// the file appear while the export is written, it is left as it is. A new file is readable by
// its owner only: it holds the members' names and phones.
Result<Exported> ExportMembers(const MemberTable& members, const std::string& path, bool replace);
Result<Exported> ExportLedger(const LedgerRows& ledger, const std::string& path, bool replace);

// Whether writing the export replaces a file: only when asked and a file (or a link) is there.
bool ExportReplacesFile(const std::string& path, bool replace);
inline constexpr unsigned kExportFileMode = 0600;

}  // namespace keppora
