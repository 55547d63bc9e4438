#pragma once

// How a store answers a change: stored, or refused for one reason each. A database says it in a
// word (its functions' `answer`), a data folder in the same terms, and both become the same
// failure kind and the same words for the cashier here.

#include <optional>
#include <string_view>

#include "platform/status.h"

namespace keppora {

enum class ChangeAnswer {
    Saved,
    Done,         // the change's key was stored before: it is not applied again
    Changed,      // the stored total is not the one the cashier saw
    Taken,        // the card is enrolled already
    Short,        // a redemption beyond the balance
    OutOfRange,   // the new total would not be a whole number the program shows
    NotWhole,     // the stored total is no whole number, so nothing can be added to it
    BadPoints,    // the points typed are no whole number (or a negative cost)
    BadCard,      // a card number that cannot be used
    BadText,      // text holding a character GBK cannot hold
    NoEntry,      // no addition or redemption of this card under the key taken back
    TakenBack,    // that entry was taken back already
    NotLast,      // that entry is not the card's last
    UnknownCard,  // an addition sent without a total seen, for a card the store does not know
    NoTotalSeen,  // a redemption or a take-back sent without the total the cashier saw
    NotPositive,  // an addition without a total seen of points that are not above nought
    BadKey,       // a kept addition whose key is no change key
    BadTime,      // a kept addition whose time is no time, lies ahead, or is too old
};

// The operation an answer is about: a few answers have words of their own for each.
enum class ChangeOperation { Addition, Redemption, TakeBack, Enrolment };

inline constexpr std::string_view kTotalChangedReason = "这张卡的积分已经变过";
inline constexpr std::string_view kTakenReason = "这张卡已经是会员了";
inline constexpr std::string_view kShortMessage = "您的积分还不够哦~";
inline constexpr std::string_view kOutOfRangeMessage = "积分超出范围，无法保存！";
inline constexpr std::string_view kNotWholeTotalMessage = "当前积分不是整数，请先核对当前积分。";
inline constexpr std::string_view kNotWholePointsMessage = "积分只能填写整数哦~";
inline constexpr std::string_view kNotWholeCostMessage = "请填写兑换需要的积分（整数）~";
inline constexpr std::string_view kNotWholeOpeningMessage = "开卡积分必须是整数。";
inline constexpr std::string_view kNotPositiveMessage =
    "没有核对过这张卡现在的积分，只能加正数的积分：扣积分要在能核对积分的时候，先查询这张卡再做。";

// The answer a database function gives in its word; nothing for a word this program does not
// know.
std::optional<ChangeAnswer> AnswerNamed(std::string_view word);

// The failure a refusal is, with its words; Status::Ok() for Saved and Done.
Status RefusalFor(ChangeAnswer answer, ChangeOperation operation);

}  // namespace keppora
