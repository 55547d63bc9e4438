#pragma once

// The kept additions the database refused, as a CSV file a manager opens in a spreadsheet.

#include <string>
#include <vector>

#include "store/offline/offline_state.h"

namespace keppora::app {

// 日期,时间,卡号,积分,原因,编号 for each, in the list's order: 2026-12-13,09:05:00,8880123,50,…
// Whole points are numbers; points typed otherwise are text, as typed. UTF-8 with a byte-order
// mark and CR LF, as every export of the program (platform/csv.h).
std::string RefusedCsv(const std::vector<RefusedAddition>& refused);

}  // namespace keppora::app
