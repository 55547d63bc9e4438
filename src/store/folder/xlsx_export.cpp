/*
 * Writes the member list or the ledger as an .xlsx workbook onto a descriptor already open for
 * writing, and WriteXlsx puts that workbook at a path by an atomic create or replace. Each writer
 * adds its sheets, fills their rows, finishes each sheet before adding the next, then closes the
 * book; a failure to close is returned instead of the counts.
 */
#include "store/folder/xlsx_export.h"
#include "store/report_text.h"

#include <optional>

#include "platform/atomic_write.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "store/folder/ledger_lines.h"
#include "store/folder/member_list.h"

namespace keppora {
namespace {

// 1 gives 账目 and 2 gives 账目 (2), the names the header lists.
std::string LedgerSheetName(std::size_t number) {
    return number == 1 ? "账目" : "账目 (" + std::to_string(number) + ")";
}

}  // namespace

Result<Exported> WriteMembersXlsx(const MemberFile& members, int descriptor) {
    XlsxWorkbook book(descriptor);
    XlsxSheet sheet = book.AddSheet("会员", {"卡号", "姓名", "手机", "积分"});
    const Exported counts = WriteMemberRows(members, sheet);
    sheet.Finish(NotWholeNote(counts.notWhole));
    if (Status closed = book.Close(); !closed.ok()) {
        return closed;
    }
    return counts;
}

Result<Exported> WriteLedgerXlsx(std::string_view ledger, int descriptor,
                                 std::size_t rowsPerSheet) {
    XlsxWorkbook book(descriptor);
    std::size_t sheets = 0;
    std::optional<XlsxSheet> sheet;
    // Finishes the open sheet, with no note, before adding the next, as a sheet must be finished
    // before another is added.
    const auto nextSheet = [&] {
        if (sheet) {
            sheet->Finish("");
        }
        sheet.emplace(book.AddSheet(LedgerSheetName(++sheets), {"日期", "时间", "积分"}));
    };
    nextSheet();
    Exported counts;
    counts.unreadable = ForEachLedgerLine(ledger, [&](const LedgerLine& line) {
        // A full sheet sends the line to a new one: with 2 rows per sheet, five lines fill sheets
        // of 2, 2 and 1, and an empty ledger leaves one sheet with its heading alone.
        if (sheet->rows() == rowsPerSheet) {
            nextSheet();
        }
        sheet->Date(line.time.year, line.time.month, line.time.day);
        sheet->Time(line.time.hour, line.time.minute, line.time.second);
        sheet->Number(line.points);
        sheet->EndRow();
        ++counts.rows;
    });
    sheet->Finish("");
    if (Status closed = book.Close(); !closed.ok()) {
        return closed;
    }
    return counts;
}

Result<Exported> WriteXlsx(const ExportSource& source, const std::string& path, bool replace) {
    Exported counts;
    // The counts leave the writer through this capture and are returned only when the file was
    // placed.
    const TemporaryWriter write = [&](int descriptor) -> Status {
        Result<Exported> written = source.kind == ExportKind::Members
                                       ? WriteMembersXlsx(source.members, descriptor)
                                       : WriteLedgerXlsx(source.ledger.bytes, descriptor);
        if (!written.ok()) {
            return Status::Fail("无法写入文件 " + path + "：" + written.reason());
        }
        counts = *written;
        return Status::Ok();
    };
    const Status placed = ExportReplacesFile(path, replace)
                              ? ReplaceFileAtomicallyWith(path, write)
                              : CreateFileAtomicallyWith(path, write, kExportFileMode);
    if (!placed.ok()) {
        return placed;
    }
    return counts;
}

}  // namespace keppora
