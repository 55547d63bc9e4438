#pragma once

// The points arithmetic of adding and redeeming, checked so that no guess is ever stored.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "counter/counter.h"
#include "platform/screen.h"

namespace keppora {

inline constexpr std::string_view kOutOfRangeMessage = "积分超出范围，无法保存！";
inline constexpr std::string_view kLookUpFirstMessage = "请先查询该卡号，再操作积分！";
inline constexpr std::string_view kNotWholeTotalMessage = "当前积分不是整数，请先核对当前积分。";
inline constexpr std::string_view kPointsChangedMessage =
    "这张卡的积分刚刚变过，请重新查询后再操作。";

// The card in CardEntryBox, when a look-up has put that same card on screen; otherwise the
// cashier is told (with noCardMessage for an empty box or the prefix alone) and nothing is
// returned. Points must go only to the card whose total is shown.
std::optional<std::string> CardOnScreen(Screen& screen, std::string_view noCardMessage);

// CurrentPointsBox's total: 0 when empty (a new card), or nothing, after telling the cashier,
// when it holds text that is no whole number, which would otherwise be replaced unseen.
std::optional<std::int32_t> CurrentTotal(Screen& screen);

// The new total as stored text, or nothing (after telling the cashier) when it does not fit.
std::optional<std::string> TotalText(Screen& screen, double total);

struct StoredTotal {
    std::string before;  // 积分 as it was stored
    std::string after;   // 积分 as it is stored now
};

// Stores the new total, when the card's stored points are still what PointsBanner shows
// (another program or counter may have changed them since the look-up), after the day's
// backup, and shows what the member file then holds in both points displays. Otherwise tells
// the cashier why and gives nothing, having written nothing.
std::optional<StoredTotal> StoreTotal(Screen& screen, Counter& counter, std::string_view card,
                                      std::string_view total);

// Notes a completed addition or redemption as the one the cashier may take back.
void NoteLastEntry(Screen& screen, Counter& counter, EntryKind kind, std::string_view card,
                   std::int32_t points, const StoredTotal& total);

}  // namespace keppora
