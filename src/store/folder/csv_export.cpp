/*
 * Builds CSV bytes for the members or the ledger and writes them to a path. MembersCsv and
 * LedgerCsv each write a header row and then fill in the rows and counts of an Exported. WriteCsv
 * picks one of them by the source's kind and hands the bytes to WriteExport, which either replaces
 * an existing file atomically or writes a new one with the export file mode.
 */
#include "store/folder/csv_export.h"

#include <cstdio>

#include "platform/atomic_write.h"
#include "platform/csv.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "store/folder/ledger_lines.h"
#include "store/folder/member_list.h"

namespace keppora {
namespace {

std::string TwoDigits(int value) {
    char buffer[16];
    // %02d pads to two digits, so month 3 gives "03"; sixteen chars hold any int.
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

std::string DateCell(const DateTime& time) {
    return std::to_string(time.year) + "-" + TwoDigits(time.month) + "-" + TwoDigits(time.day);
}

std::string TimeCell(const DateTime& time) {
    return TwoDigits(time.hour) + ":" + TwoDigits(time.minute) + ":" + TwoDigits(time.second);
}

Status WriteExport(const std::string& path, std::string_view bytes, bool replace) {
    if (ExportReplacesFile(path, replace)) {
        return ReplaceFileAtomically(path, bytes);  // keeps the permissions the file has
    }
    return WriteNewFile(path, bytes, kExportFileMode);
}

}  // namespace

CsvContent MembersCsv(const MemberFile& members) {
    CsvWriter csv;
    csv.Text("卡号").Text("姓名").Text("手机").Text("积分").EndRow();
    CsvContent content;
    // The counts from WriteMemberRows fill the Exported base, and the bytes are taken only after
    // every row is written.
    static_cast<Exported&>(content) = WriteMemberRows(members, csv);
    content.bytes = csv.bytes();
    return content;
}

CsvContent LedgerCsv(std::string_view ledger) {
    CsvWriter csv;
    csv.Text("日期").Text("时间").Text("积分").EndRow();
    CsvContent content;
    // ForEachLedgerLine's return value is kept as unreadable; rows counts only the lines passed to
    // the callback.
    content.unreadable = ForEachLedgerLine(ledger, [&](const LedgerLine& line) {
        csv.Text(DateCell(line.time)).Text(TimeCell(line.time)).Number(line.points).EndRow();
        ++content.rows;
    });
    content.bytes = csv.bytes();
    return content;
}

Result<Exported> WriteCsv(const ExportSource& source, const std::string& path, bool replace) {
    const CsvContent content = source.kind == ExportKind::Members ? MembersCsv(source.members)
                                                                  : LedgerCsv(source.ledger.bytes);
    if (Status written = WriteExport(path, content.bytes, replace); !written.ok()) {
        return written;
    }
    return Exported(content);
}

}  // namespace keppora
