#pragma once

// The lines the counter writes into history files and the ledger. Points and items are copied
// exactly as typed; the time stamp is the clock label's caption.

#include <string>
#include <string_view>

namespace keppora {

inline constexpr std::string_view kPlaceholderRemark = "未找到原始备注";

std::string EnrolmentEntry(std::string_view openingPoints);
std::string AddPointsEntry(std::string_view points, std::string_view timeStamp);
std::string RedemptionEntry(std::string_view requiredPoints, std::string_view item,
                            std::string_view timeStamp);
std::string LedgerEntry(std::string_view points, std::string_view timeStamp);

}  // namespace keppora
