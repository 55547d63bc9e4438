#pragma once

// An export in the format its file name asks for: a workbook for a name ending in .xlsx, CSV
// for any other.

#include <string>
#include <string_view>

#include "platform/status.h"
#include "store/export_source.h"
#include "store/store_paths.h"

namespace keppora {

// Whether the name ends in .xlsx, in any case.
bool IsXlsxName(std::string_view path);

// ExportXlsx or ExportCsv, as the name says.
Result<ExportCounts> ExportFile(const StorePaths& paths, ExportKind kind, const std::string& path,
                                bool replace);

// What an export tells when it is done, for example "已导出 3 位会员：/home/shop/会员.xlsx";
// ledger lines left out are told too. Points that are no whole number are told apart, by
// NotWholeNote.
std::string ExportedText(ExportKind kind, const ExportCounts& written, const std::string& path);

}  // namespace keppora
