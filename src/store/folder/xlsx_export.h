#pragma once

// The member file and the ledger as spreadsheet workbooks (.xlsx), with typed cells: card,
// name and phone are text, points are numbers, the ledger's dates and times are dates and
// times (see platform/xlsx_workbook.h).

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/status.h"
#include "store/folder/export_source.h"
#include "store/folder/member_file.h"
#include "store/folder/store_paths.h"
#include "platform/xlsx_workbook.h"

namespace keppora {

// Sheet 会员: 卡号,姓名,手机,积分 for every member, as ListMembers lists them. A whole 积分 is a
// number; any other is text as the file holds it, counted, and told in a note below the table.
// Writes the workbook into the file open for writing on `descriptor`.
Result<Exported> WriteMembersXlsx(const MemberFile& members, int descriptor);

// Sheet 账目: 日期,时间,积分 for every ledger line that reads, in file order. A ledger longer
// than a sheet goes on in sheets 账目 (2), 账目 (3), ...
Result<Exported> WriteLedgerXlsx(std::string_view ledger, int descriptor,
                                 std::size_t rowsPerSheet = XlsxSheet::kMaxRows);

// Writes the source's workbook to `path`, as ExportFile (export_file.h) says: the whole
// workbook or nothing.
Result<Exported> WriteXlsx(const ExportSource& source, const std::string& path, bool replace);

}  // namespace keppora
