#pragma once

// The members and the ledger as CSV files for a spreadsheet (see platform/csv.h).

#include <string>

#include "platform/status.h"
#include "store/ledger_rows.h"
#include "store/member_table.h"
#include "store/store.h"

namespace keppora {

struct CsvContent : Exported {
    std::string bytes;
};

// 卡号,姓名,手机,积分 for every member, in the table's order. Whole points are numbers; any other
// 积分 is written as the store holds it, and counted when it is not empty.
CsvContent MembersCsv(const MemberTable& members);

// 日期,时间,积分 for every ledger row, in order: 2026-12-03,09:05:00,50; then 门店,收银台 when the
// ledger names its shops.
[[nodiscard]] Result<CsvContent> LedgerCsv(const LedgerRows& ledger);

// Writes the CSV to `path`, as ExportMembers (export_file.h) says.
Result<Exported> WriteCsv(const CsvContent& content, const std::string& path, bool replace);

}  // namespace keppora
