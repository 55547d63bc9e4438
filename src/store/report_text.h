#pragma once

#include <chrono>
#include <string>

#include "store/shop_report.h"
#include "store/store.h"

namespace keppora {

// A day as the report writes it, for example 2026年12月3日.
std::string DayText(std::chrono::year_month_day day);

// What an export tells when it is done, for example "已导出 3 位会员：/home/shop/会员.csv".
std::string ExportedText(ExportKind kind, const Exported& written, const std::string& path);

// The report as text (UTF-8) for a terminal: what the 统计 window shows.
std::string ReportText(const ShopReport& report);

}  // namespace keppora
