/*
 * Routes an export by its file name. A name ending in .xlsx goes to WriteXlsx, with a callback
 * that fills the open file; any other name gets CSV built in memory and passed to WriteCsv. The
 * ledger CSV is built first, so an unreadable ledger fails before any file is touched.
 */
#include "store/export_file.h"

#include "platform/ascii.h"
#include "platform/folders.h"
#include "store/csv_export.h"
#include "store/xlsx_export.h"

namespace keppora {

bool IsXlsxName(std::string_view path) {
    constexpr std::string_view kSuffix = ".xlsx";
    // The size check comes before substr; "A.XLSX" matches too.
    return path.size() >= kSuffix.size() &&
           EqualsIgnoringAsciiCase(path.substr(path.size() - kSuffix.size()), kSuffix);
}

Result<Exported> ExportMembers(const MemberTable& members, const std::string& path, bool replace) {
    if (IsXlsxName(path)) {
        return WriteXlsx(path, replace,
                         [&](FileHandle file) { return WriteMembersXlsx(members, file); });
    }
    return WriteCsv(MembersCsv(members), path, replace);
}

Result<Exported> ExportLedger(const LedgerRows& ledger, const std::string& path, bool replace) {
    if (IsXlsxName(path)) {
        return WriteXlsx(path, replace,
                         [&](FileHandle file) { return WriteLedgerXlsx(ledger, file); });
    }
    const Result<CsvContent> content = LedgerCsv(ledger);
    if (!content.ok()) {
        return content.status();
    }
    return WriteCsv(*content, path, replace);
}

bool ExportReplacesFile(const std::string& path, bool replace) {
    // When `replace` is false, this is never true.
    return replace && PathExists(path);
}

}  // namespace keppora
