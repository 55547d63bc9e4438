#pragma once

// The lines the counter writes into history files and the ledger. Points and items are copied
// exactly as typed; the time stamp is the clock's caption, TimeStamp.

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace keppora {

inline constexpr std::string_view kPlaceholderRemark = "未找到原始备注";
inline constexpr std::string_view kClockCaption = "当前时间：";

// "当前时间：2026年12月13日13时28分45秒", as the clock shows the time and the entries record it.
std::string TimeStamp(const DateTime& time);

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
