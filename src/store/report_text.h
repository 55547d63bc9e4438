#pragma once

#include <chrono>
#include <string>

#include "store/shop_report.h"

namespace keppora {

// A day as the report writes it, for example 2026年12月3日.
std::string DayText(std::chrono::year_month_day day);

// The report as text (UTF-8) for a terminal: what the 统计 window shows.
std::string ReportText(const ShopReport& report);

}  // namespace keppora
