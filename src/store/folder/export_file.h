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

// ExportXlsx or ExportCsv, as the name says.
Result<Exported> ExportFile(const StorePaths& paths, ExportKind kind, const std::string& path,
                            bool replace);

// The same for members or a ledger already at hand (a store that keeps no files).
Result<Exported> WriteExportFile(const ExportSource& source, const std::string& path, bool replace);

}  // namespace keppora
