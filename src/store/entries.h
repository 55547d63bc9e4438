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

// Taking an entry back writes the opposite kind of entry, in that kind's layout, so whatever
// reads the files reads these too; 撤销 in it tells a person what happened.
// An addition taken back: a redemption whose item is 撤销加分.
std::string TakenBackAdditionEntry(std::string_view points, std::string_view timeStamp);
// A redemption taken back: an addition of the redeemed points, marked after the time stamp.
std::string TakenBackRedemptionEntry(std::string_view points, std::string_view timeStamp);

}  // namespace keppora
