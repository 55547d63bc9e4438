#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "store/shop_report.h"
#include "store/store.h"

namespace keppora {

// A day as the report writes it, for example 2026年12月3日.
std::string DayText(std::chrono::year_month_day day);

// Told below a members' table, on stderr and in the window when some 积分 is no whole number,
// so that a sum which leaves those out does not go unnoticed; empty when there is none.
std::string NotWholeNote(std::size_t notWhole);

// What an export tells when it is done, for example "已导出 3 位会员：/home/shop/会员.xlsx";
// ledger lines left out are told too.
std::string ExportedText(ExportKind kind, const Exported& written, const std::string& path);

// The report as text (UTF-8) for a terminal: what the 统计 window shows.
std::string ReportText(const ShopReport& report);

}  // namespace keppora
