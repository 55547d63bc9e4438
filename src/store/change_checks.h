#pragma once

// What every backend checks before it stores a change, and the words it refuses with; the
// counter tells the cashier in its own words by the failure's kind.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/status.h"
#include "store/change_answers.h"
#include "store/store.h"

namespace keppora {

// Refused (Failure::Refused) when the card number fails CheckCardNumber.
[[nodiscard]] Status UsableCard(std::string_view card);

// Refused (Failure::Refused), naming the character, when a text holds one GBK cannot or a NUL:
// only what a data folder could hold is ever stored.
[[nodiscard]] Status StorableTexts(std::initializer_list<std::string_view> texts);

// UsableCard and StorableTexts for everything an enrolment stores, a name and a phone without a
// line break, and opening points that are empty or a whole number.
[[nodiscard]] Status StorableEnrolment(const Enrolment& enrolment);

// The most GBK bytes each text a counter types may hold in a database's books, which the server
// checks too: as much as its box of the main window shows on a line (NameBox and PhoneBox are
// about 16 Chinese characters wide, an item and a remark end up on a line of the card's history,
// about 17 wide, and wrap).
inline constexpr std::size_t kNameBytesAtMost = 32;  // 16 Chinese characters
inline constexpr std::size_t kPhoneBytesAtMost = 32;
inline constexpr std::size_t kItemBytesAtMost = 40;     // 20
inline constexpr std::size_t kRemarkBytesAtMost = 100;  // 50

// Refused (Failure::Refused), saying why, when a text a counter typed cannot go into a
// database's books: a control character (a line break would write a line of the card's history
// that the program never wrote), a character GBK cannot hold, or more than `bytesAtMost` GBK
// bytes. `what` names it for the cashier (姓名, 手机, 兑换物品, 备注).
[[nodiscard]] Status FitsTheBooks(std::string_view text, std::size_t bytesAtMost,
                                  std::string_view what);

// StorableEnrolment, and FitsTheBooks for the name, the phone and the remark.
[[nodiscard]] Status EnrolmentFitsTheBooks(const Enrolment& enrolment);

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
// Taking back an entry of `kind` that changed the card's total by `points` (as the cashier saw
// them: the added points, or the redeemed cost).
EntryLines TakeBackLines(EntryKind kind, std::int32_t points, const DateTime& time);

// A change of points checked against the total the store holds, with the answer that refuses
// it or the total it leaves.
struct PlannedTotal {
    ChangeAnswer answer = ChangeAnswer::Saved;
    std::string total;        // the new total, when saved
    std::int32_t change = 0;  // what it adds to the balance (negative for a redemption)
};

// Checks an addition or a redemption as every store does, in this order: the points typed, an
// addition without a total seen of points above nought (points are taken off only where the
// balance is checked), a total seen (a redemption needs one), a card the store does not know
// (`known`: it has a member or a history), the total seen against the `stored` one, a stored
// total that is no whole number, a redemption beyond the balance, a new total out of range.
PlannedTotal PlanTotal(const PointsEntry& entry, std::string_view stored, bool known);

// Checks taking back an entry that changed the balance by `change`: the total seen against the
// `stored` one, a stored total that is no whole number, a total out of range.
PlannedTotal PlanTakeBack(std::int32_t change, std::string_view seen, std::string_view stored);

}  // namespace keppora
