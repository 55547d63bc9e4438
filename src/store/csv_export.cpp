/*
 * Builds the member or ledger CSV bytes in memory with CsvWriter, then writes them in one step.
 * The headings and member rows come from the export_rows.h templates, so a workbook gets the same
 * cells. Each ledger row splits its time into a date cell and a time cell.
 */
#include "store/csv_export.h"

#include <cstdio>

#include "platform/atomic_write.h"
#include "platform/csv.h"
#include "platform/files.h"
#include "store/export_file.h"
#include "store/export_rows.h"

namespace keppora {
namespace {

std::string TwoDigits(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    // "%02d" pads with zeros, so 9 becomes "09"; 16 bytes hold any int.
    return buffer;
}

std::string DateCell(const DateTime& time) {
    return std::to_string(time.year) + "-" + TwoDigits(time.month) + "-" + TwoDigits(time.day);
}

std::string TimeCell(const DateTime& time) {
    return TwoDigits(time.hour) + ":" + TwoDigits(time.minute) + ":" + TwoDigits(time.second);
}

void WriteHeadings(CsvWriter& csv, const std::vector<std::string>& headings) {
    for (const std::string& heading : headings) {
        csv.Text(heading);
    }
    csv.EndRow();
}

}  // namespace

CsvContent MembersCsv(const MemberTable& members) {
    CsvWriter csv;
    WriteHeadings(csv, MemberHeadings());
    CsvContent content;
    // Fills only the counts of the Exported base; the bytes are set afterwards.
    static_cast<Exported&>(content) = WriteMemberRows(members, csv);
    content.bytes = csv.bytes();
    return content;
}

Result<CsvContent> LedgerCsv(const LedgerRows& ledger) {
    CsvWriter csv;
    WriteHeadings(csv, LedgerHeadings(ledger));
    CsvContent content;
    // ForEach returns the number of unreadable lines; if it fails, no CSV is returned at all.
    const Result<std::size_t> unreadable = ledger.ForEach([&](const LedgerRow& row) {
        csv.Text(DateCell(row.time)).Text(TimeCell(row.time)).Number(row.points);
        WriteShopCells(ledger, row, csv);
        csv.EndRow();
        ++content.rows;
    });
    if (!unreadable.ok()) {
        return unreadable.status();
    }
    content.unreadable = *unreadable;
    content.bytes = csv.bytes();
    return content;
}

Result<Exported> WriteCsv(const CsvContent& content, const std::string& path, bool replace) {
    // An existing file is replaced through ReplaceFileAtomically; otherwise WriteNewFile creates
    // the file with kExportFileMode, 0600.
    const Status written = ExportReplacesFile(path, replace)
                               ? ReplaceFileAtomically(path, content.bytes)  // keeps its mode
                               : WriteNewFile(path, content.bytes, kExportFileMode);
    if (!written.ok()) {
        return written;
    }
    return Exported(content);
}

}  // namespace keppora
