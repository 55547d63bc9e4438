#pragma once

// The shop's figures from the member file's and the ledger's bytes.

#include <chrono>

#include "platform/files.h"
#include "platform/status.h"
#include "store/folder/member_file.h"
#include "store/folder/store_paths.h"
#include "store/shop_report.h"

namespace keppora {

// The report on the member file's and the ledger's bytes, as of `today`.
ShopReport MakeShopReport(const MemberFile& members, const FileContent& ledger,
                          std::chrono::year_month_day today);

// Reads both files and makes the report. Fails with the reason when either file exists but
// cannot be read, or the member file is in another encoding.
Result<ShopReport> ReadShopReport(const StorePaths& paths, std::chrono::year_month_day today);

}  // namespace keppora
