#pragma once

// The member file and the ledger as CSV files for a spreadsheet (see platform/csv.h).

#include <string>
#include <string_view>

#include "platform/status.h"
#include "store/folder/export_source.h"
#include "store/folder/member_file.h"
#include "store/folder/store_paths.h"

namespace keppora {

struct CsvContent : Exported {
    std::string bytes;
};

// 卡号,姓名,手机,积分 for every member, as ListMembers lists them. Whole points are numbers;
// any other 积分 is written as the file holds it, and counted when it is not empty.
CsvContent MembersCsv(const MemberFile& members);

// 日期,时间,积分 for every ledger line that reads, in file order: 2026-12-03,09:05:00,50.
CsvContent LedgerCsv(std::string_view ledger);

// Writes the source's CSV to `path`, as ExportFile (export_file.h) says.
Result<Exported> WriteCsv(const ExportSource& source, const std::string& path, bool replace);

}  // namespace keppora
