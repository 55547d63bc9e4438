#pragma once

// The points arithmetic of adding and redeeming, checked so that no guess is ever stored.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "counter/counter.h"
#include "platform/screen.h"
#include "store/change_answers.h"
#include "store/store.h"

namespace keppora {

inline constexpr std::string_view kLookUpFirstMessage = "请先查询该卡号，再操作积分！";
inline constexpr std::string_view kEditedTotalMessage =
    "当前积分和会员记录不一样，请重新查询后再操作。";
// A card the look-up could only show as this counter last saw it: its balance now is not known.
inline constexpr std::string_view kLastSeenRedemptionMessage =
    "连不上数据库，不知道这张卡现在的积分，不能兑换。请连上数据库后重新查询这张卡。";

// The card in CardEntryBox, when the last look-up put that same card on screen; otherwise the
// cashier is told (with noCardMessage for an empty box or the prefix alone) and nothing is
// returned. Points must go only to the card whose total is shown.
std::optional<std::string> CardOnScreen(Screen& screen, const Counter& counter,
                                        std::string_view noCardMessage);

// The stored total that a change starts from: 0 when empty (a new card). Nothing, after telling
// the cashier, when CurrentPointsBox has been edited away from it, or when it is no whole
// number, which would otherwise be replaced unseen.
std::optional<std::int32_t> StoredTotal(Screen& screen, const Counter& counter);

// Whether the new total fits; false after telling the cashier. The store checks it again.
bool TotalFits(Screen& screen, double total);

// Shows the card's total as the change left it stored, in both points displays and the
// counter's card, and tells a failed backup. False, after telling the cashier why, when the
// change was not made.
bool ShowSaved(Screen& screen, Counter& counter, const Result<Saved>& saved);

// Notes a completed addition or redemption as the one the cashier may take back.
void NoteLastEntry(Counter& counter, const PointsEntry& entry, std::int32_t points,
                   const Saved& saved);

}  // namespace keppora
