#include "store/export_file.h"

#include "platform/ascii.h"
#include "store/csv_export.h"
#include "store/xlsx_export.h"

namespace keppora {

bool IsXlsxName(std::string_view path) {
    constexpr std::string_view kSuffix = ".xlsx";
    return path.size() >= kSuffix.size() &&
           EqualsIgnoringAsciiCase(path.substr(path.size() - kSuffix.size()), kSuffix);
}

Result<ExportCounts> ExportFile(const StorePaths& paths, ExportKind kind, const std::string& path,
                                bool replace) {
    if (IsXlsxName(path)) {
        return ExportXlsx(paths, kind, path, replace);
    }
    Result<CsvContent> written = ExportCsv(paths, kind, path, replace);
    if (!written.ok()) {
        return written.status();
    }
    return ExportCounts(*written);
}

std::string ExportedText(ExportKind kind, const ExportCounts& written, const std::string& path) {
    if (kind == ExportKind::Members) {
        return "已导出 " + std::to_string(written.rows) + " 位会员：" + path;
    }
    std::string text = "已导出 " + std::to_string(written.rows) + " 行账目：" + path;
    if (written.unreadable > 0) {
        text += "\n另有 " + std::to_string(written.unreadable) + " 行无法识别，没有导出。";
    }
    return text;
}

}  // namespace keppora
