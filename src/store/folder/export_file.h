#pragma once

// An export in the format its file name asks for: a workbook for a name ending in .xlsx, CSV
// for any other.

#include <string>
#include <string_view>

#include "platform/status.h"
#include "store/folder/export_source.h"
#include "store/folder/store_paths.h"

namespace keppora {

// Whether the name ends in .xlsx, in any case.
bool IsXlsxName(std::string_view path);

// Reads the data folder's file of that kind and writes it to `path` in the format the name
// asks for. Never into the data folder (a name chosen by mistake must not put a spreadsheet in
// place of the shop's files). A file already at `path` is replaced only when `replace` says
// so; otherwise the export fails and, even should the file appear while the export is written,
// it is left as it is. A new file is readable by its owner only: it holds the members' names
// and phones.
Result<Exported> ExportFile(const StorePaths& paths, ExportKind kind, const std::string& path,
                            bool replace);

// The same for members or a ledger already at hand (a store that keeps no files).
Result<Exported> WriteExportFile(const ExportSource& source, const std::string& path, bool replace);

}  // namespace keppora
