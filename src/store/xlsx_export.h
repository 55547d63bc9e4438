#pragma once

// The members and the ledger as spreadsheet workbooks (.xlsx), with typed cells: card, name and
// phone are text, points are numbers, the ledger's dates and times are dates and times (see
// platform/xlsx_workbook.h).

#include <cstddef>
#include <functional>
#include <string>

#include "platform/status.h"
#include "platform/xlsx_workbook.h"
#include "store/ledger_rows.h"
#include "store/member_table.h"
#include "store/store.h"

namespace keppora {

// Sheet 会员: 卡号,姓名,手机,积分 for every member, in the table's order. A whole 积分 is a
// number; any other is text as the store holds it, counted, and told in a note below the table.
// Writes the workbook into the file open for writing as `file`.
Result<Exported> WriteMembersXlsx(const MemberTable& members, FileHandle file);

// Sheet 账目: 日期,时间,积分 for every ledger row, in order, then 门店,收银台 when the ledger
// names its shops. A ledger longer than a sheet goes on in sheets 账目 (2), 账目 (3), ...
Result<Exported> WriteLedgerXlsx(const LedgerRows& ledger, FileHandle file,
                                 std::size_t rowsPerSheet = XlsxSheet::kMaxRows);

// Writes the workbook that `write` makes into the file it is given to `path`, as ExportMembers
// (export_file.h) says: the whole workbook or nothing.
Result<Exported> WriteXlsx(const std::string& path, bool replace,
                           const std::function<Result<Exported>(FileHandle file)>& write);

}  // namespace keppora
