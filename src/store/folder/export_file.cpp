/*
 * Chooses the export format by the path's suffix. WriteExportFile sends a .xlsx name to WriteXlsx
 * and any other name to WriteCsv. ExportFile reads the source first, and returns its failure
 * before anything is written.
 */
#include "store/folder/export_file.h"

#include "platform/ascii.h"
#include "store/folder/csv_export.h"
#include "store/folder/xlsx_export.h"

namespace keppora {

bool IsXlsxName(std::string_view path) {
    constexpr std::string_view kSuffix = ".xlsx";
    // The size check keeps substr in range: "BOOK.XLSX" matches, while "xlsx" alone is shorter
    // than the suffix and does not.
    return path.size() >= kSuffix.size() &&
           EqualsIgnoringAsciiCase(path.substr(path.size() - kSuffix.size()), kSuffix);
}

Result<Exported> ExportFile(const StorePaths& paths, ExportKind kind, const std::string& path,
                            bool replace) {
    const Result<ExportSource> source = ReadExportSource(paths, kind, path);
    if (!source.ok()) {
        return source.status();
    }
    return WriteExportFile(*source, path, replace);
}

Result<Exported> WriteExportFile(const ExportSource& source, const std::string& path,
                                 bool replace) {
    if (IsXlsxName(path)) {
        return WriteXlsx(source, path, replace);
    }
    return WriteCsv(source, path, replace);
}

}  // namespace keppora
