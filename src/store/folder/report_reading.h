#pragma once

// The shop's figures from the member file and the ledger.

#include <chrono>

#include "platform/status.h"
#include "store/folder/store_paths.h"
#include "store/shop_report.h"

namespace keppora {

// Reads both files and makes the report, as of `today`. Fails with the reason when either file
// exists but cannot be read, or the member file is in another encoding.
Result<ShopReport> ReadShopReport(const StorePaths& paths, std::chrono::year_month_day today);

}  // namespace keppora
