/*
 * Writes the members and the ledger as .xlsx workbooks and places the finished workbook at its
 * path. WriteMembersXlsx and WriteLedgerXlsx fill a workbook through an open file handle and
 * return row counts. WriteXlsx runs one of them as the writer for a temporary file, and only a
 * writer that succeeds lets the file be placed.
 */
#include "store/xlsx_export.h"

#include <optional>

#include "platform/atomic_write.h"
#include "store/export_file.h"
#include "store/export_rows.h"
#include "store/report_text.h"

namespace keppora {
namespace {

// Only the first sheet has a bare name: 1 gives "账目", 2 gives "账目 (2)", and so on.
std::string LedgerSheetName(std::size_t number) {
    return number == 1 ? "账目" : "账目 (" + std::to_string(number) + ")";
}

}  // namespace

Result<Exported> WriteMembersXlsx(const MemberTable& members, FileHandle file) {
    XlsxWorkbook book(file);
    XlsxSheet sheet = book.AddSheet("会员", MemberHeadings());
    const Exported counts = WriteMemberRows(members, sheet);
    sheet.Finish(NotWholeNote(counts.notWhole));
    if (Status closed = book.Close(); !closed.ok()) {
        return closed;
    }
    return counts;
}

Result<Exported> WriteLedgerXlsx(const LedgerRows& ledger, FileHandle file,
                                 std::size_t rowsPerSheet) {
    XlsxWorkbook book(file);
    const std::vector<std::string> headings = LedgerHeadings(ledger);
    std::size_t sheets = 0;
    std::optional<XlsxSheet> sheet;
    // Finishes the open sheet, with no note, before adding the next one. The counter goes up
    // before the name is made, so the first call makes sheet 1.
    const auto nextSheet = [&] {
        if (sheet) {
            sheet->Finish("");
        }
        sheet.emplace(book.AddSheet(LedgerSheetName(++sheets), headings));
    };
    nextSheet();
    Exported counts;
    const Result<std::size_t> unreadable = ledger.ForEach([&](const LedgerRow& row) {
        // The check runs before each row, so a new sheet opens only when another row is coming. A
        // ledger of exactly rowsPerSheet rows stays on one sheet. With rowsPerSheet 2 and 5 rows,
        // the sheets hold 2, 2 and 1 rows.
        if (sheet->rows() == rowsPerSheet) {
            nextSheet();
        }
        sheet->Date(row.time.year, row.time.month, row.time.day);
        sheet->Time(row.time.hour, row.time.minute, row.time.second);
        sheet->Number(row.points);
        WriteShopCells(ledger, row, *sheet);
        sheet->EndRow();
        ++counts.rows;
    });
    if (!unreadable.ok()) {
        return unreadable.status();
    }
    // Lines the ledger could not read are counted for the caller, not written.
    counts.unreadable = *unreadable;
    sheet->Finish("");
    if (Status closed = book.Close(); !closed.ok()) {
        return closed;
    }
    return counts;
}

Result<Exported> WriteXlsx(const std::string& path, bool replace,
                           const std::function<Result<Exported>(FileHandle file)>& write) {
    Exported counts;
    const TemporaryWriter writeInto = [&](FileHandle file) -> Status {
        Result<Exported> written = write(file);
        if (!written.ok()) {
            return Status::Fail("无法写入文件 " + path + "：" + written.reason());
        }
        // counts is only filled after the writer succeeds, so a failed write leaves nothing to
        // return.
        counts = *written;
        return Status::Ok();
    };
    // ExportReplacesFile decides whether an existing file is replaced in one step or a new file is
    // created with kExportFileMode.
    const Status placed = ExportReplacesFile(path, replace)
                              ? ReplaceFileAtomicallyWith(path, writeInto)
                              : CreateFileAtomicallyWith(path, writeInto, kExportFileMode);
    if (!placed.ok()) {
        return placed;
    }
    return counts;
}

}  // namespace keppora
