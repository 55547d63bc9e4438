#include "store/folder/csv_export.h"

#include <cstdio>
#include <filesystem>

#include "platform/atomic_write.h"
#include "platform/csv.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "store/folder/ledger_lines.h"
#include "store/folder/member_list.h"

namespace keppora {
namespace {

constexpr unsigned kOwnerOnly = 0600;

std::string TwoDigits(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

std::string DateCell(const DateTime& time) {
    return std::to_string(time.year) + "-" + TwoDigits(time.month) + "-" + TwoDigits(time.day);
}

std::string TimeCell(const DateTime& time) {
    return TwoDigits(time.hour) + ":" + TwoDigits(time.minute) + ":" + TwoDigits(time.second);
}

// An export never goes into the data folder, where a name chosen by mistake (or a link) could
// replace vip.ini, the ledger or a card's history with a spreadsheet.
Status CheckExportTarget(const StorePaths& paths, const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target = fs::weakly_canonical(fs::absolute(path, error), error);
    const fs::path dataFolder = fs::weakly_canonical(paths.dataFolder, error);
    if (!error && target.parent_path() == dataFolder) {
        return Status::Fail("导出的文件不能放在数据文件夹里：" + paths.dataFolder);
    }
    return Status::Ok();
}

Status WriteExport(const std::string& path, std::string_view bytes, bool replace) {
    std::error_code ignored;
    if (replace && std::filesystem::exists(std::filesystem::symlink_status(path, ignored))) {
        return ReplaceFileAtomically(path, bytes);  // keeps the permissions the file has
    }
    return WriteNewFile(path, bytes, kOwnerOnly);
}

}  // namespace

CsvContent MembersCsv(const MemberFile& members) {
    CsvWriter csv;
    csv.Text("卡号").Text("姓名").Text("手机").Text("积分").EndRow();
    CsvContent content;
    for (const MemberEntry& member : ListMembers(members)) {
        csv.Text(DecodeGbk(member.card)).Text(DecodeGbk(member.name)).Text(DecodeGbk(member.phone));
        const ParsedInteger points = ToInteger(member.points);
        if (points.whole()) {
            csv.Number(points.value);
        } else {
            csv.Text(DecodeGbk(member.points));
        }
        csv.EndRow();
        ++content.rows;
    }
    content.bytes = csv.bytes();
    return content;
}

CsvContent LedgerCsv(std::string_view ledger) {
    CsvWriter csv;
    csv.Text("日期").Text("时间").Text("积分").EndRow();
    CsvContent content;
    content.unreadable = ForEachLedgerLine(ledger, [&](const LedgerLine& line) {
        csv.Text(DateCell(line.time)).Text(TimeCell(line.time)).Number(line.points).EndRow();
        ++content.rows;
    });
    content.bytes = csv.bytes();
    return content;
}

Result<CsvContent> ExportCsv(const StorePaths& paths, ExportKind kind, const std::string& path,
                             bool replace) {
    if (Status target = CheckExportTarget(paths, path); !target.ok()) {
        return target;
    }
    CsvContent content;
    if (kind == ExportKind::Members) {
        const Result<MemberFile> members = ReadMemberFile(paths);
        if (!members.ok()) {
            return members.status();
        }
        content = MembersCsv(*members);
    } else {
        const Result<FileContent> ledger = ReadLedger(paths);
        if (!ledger.ok()) {
            return ledger.status();
        }
        content = LedgerCsv(ledger->bytes);
    }
    if (Status written = WriteExport(path, content.bytes, replace); !written.ok()) {
        return written;
    }
    return content;
}

}  // namespace keppora
