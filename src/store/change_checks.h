#pragma once

// What every backend checks before it stores a change, and the words it refuses with; the
// counter tells the cashier in its own words by the failure's kind.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/status.h"
#include "store/store.h"

namespace keppora {

inline constexpr std::string_view kTotalChangedReason = "这张卡的积分已经变过";
inline constexpr std::string_view kTakenReason = "这张卡已经是会员了";

// Refused (Failure::Refused) when the card number fails CheckCardNumber.
[[nodiscard]] Status UsableCard(std::string_view card);

// Refused (Failure::Refused), naming the character, when a text holds one GBK cannot: only what
// a data folder could hold is ever stored.
[[nodiscard]] Status StorableTexts(std::initializer_list<std::string_view> texts);

// UsableCard and StorableTexts for everything an enrolment stores.
[[nodiscard]] Status StorableEnrolment(const Enrolment& enrolment);

// The points as plain decimal text: "+50" or " 50" as typed would break the layout of the
// opposite entry when an entry is taken back. A negative addition reads "--30" there, as it read
// "+-30" when it was made.
std::string PlainPoints(std::int32_t points);

// The lines a change of points writes: its history line and, for an addition or its taking
// back, its ledger line. The same text for every backend.
struct EntryLines {
    std::string history;
    std::optional<std::string> ledger;
};
EntryLines AdditionLines(const PointsEntry& entry);
EntryLines RedemptionLines(const PointsEntry& entry);
EntryLines TakeBackLines(const TakeBackEntry& entry);

}  // namespace keppora
