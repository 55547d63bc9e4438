/*
 * Checks a change before a store saves it and builds the text lines it writes. The enrolment
 * checks nest: UsableCard and StorableTexts feed StorableEnrolment, which EnrolmentFitsTheBooks
 * extends with a byte limit per field through FitsTheBooks. PlanTotal and PlanTakeBack compare the
 * total the cashier saw with the stored one and parse it. Through Within, they either refuse with
 * a ChangeAnswer or return the new total as text along with the signed change. The Lines functions
 * build history and ledger text from entries.h; only an addition or the taking back of an addition
 * gets a ledger line.
 */
#include "store/change_checks.h"

#include <limits>

#include "platform/numbers.h"
#include "platform/text.h"
#include "store/card_number.h"
#include "store/entries.h"

namespace keppora {

Status UsableCard(std::string_view card) {
    if (Status usable = CheckCardNumber(card); !usable.ok()) {
        // Only the reason is kept, as Failure::Refused, whatever failure kind CheckCardNumber
        // gave.
        return Status::Fail(Failure::Refused, usable.reason());
    }
    return Status::Ok();
}

Status StorableTexts(std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts) {
        // No file and no database text holds a NUL: cut there, the rest would be lost unseen.
        if (text.find('\0') != std::string_view::npos) {
            return Status::Fail(Failure::Refused, "文字里有空字符（零字节），无法保存");
        }
        // The first text that fails stops the loop, so later texts go unchecked.
        if (const GbkEncoding encoded = EncodeGbk(text); !encoded.ok()) {
            return Status::Fail(Failure::Refused, CannotStore(encoded).reason());
        }
    }
    return Status::Ok();
}

Status StorableEnrolment(const Enrolment& enrolment) {
    if (Status usable = UsableCard(enrolment.card); !usable.ok()) {
        return usable;
    }
    if (Status storable = StorableTexts(
            {enrolment.name, enrolment.phone, enrolment.openingPoints, enrolment.remark});
        !storable.ok()) {
        return storable;
    }
    // A name and a phone are each one line of the member file: a line break there would start
    // another item, or another member, in it.
    for (std::string_view item : {enrolment.name, enrolment.phone}) {
        if (item.find_first_of("\r\n") != std::string_view::npos) {
            return Status::Fail(Failure::Refused, "姓名和手机里不能有换行");
        }
    }
    // A member with points that are no number could never be added to or redeemed from.
    if (!enrolment.openingPoints.empty() && !ToInteger(enrolment.openingPoints).whole()) {
        return RefusalFor(ChangeAnswer::BadPoints, ChangeOperation::Enrolment);
    }
    return Status::Ok();
}

Status FitsTheBooks(std::string_view text, std::size_t bytesAtMost, std::string_view what) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // This runs before StorableTexts, so a NUL (0x00) gets this message and never reaches the
        // NUL one there; bytes from 0x80 up are left to the GBK check.
        if (byte < 0x20 || byte == 0x7f) {
            return Status::Fail(Failure::Refused,
                                std::string(what) + "里不能有换行、制表符等控制字符");
        }
    }
    if (Status storable = StorableTexts({text}); !storable.ok()) {
        return storable;
    }
    // The limit counts GBK bytes, so a Chinese character takes two: with 32, the message reads 16
    // characters or 32 letters. StorableTexts above has already shown the text encodes.
    if (EncodeGbk(text).bytes.size() > bytesAtMost) {
        return Status::Fail(Failure::Refused,
                            std::string(what) + "太长了：最多 " + std::to_string(bytesAtMost) +
                                " 个字节（" + std::to_string(bytesAtMost / 2) + " 个汉字，或者 " +
                                std::to_string(bytesAtMost) + " 个字母和数字）");
    }
    return Status::Ok();
}

Status EnrolmentFitsTheBooks(const Enrolment& enrolment) {
    if (Status storable = StorableEnrolment(enrolment); !storable.ok()) {
        return storable;
    }
    if (Status fits = FitsTheBooks(enrolment.name, kNameBytesAtMost, "姓名"); !fits.ok()) {
        return fits;
    }
    if (Status fits = FitsTheBooks(enrolment.phone, kPhoneBytesAtMost, "手机"); !fits.ok()) {
        return fits;
    }
    // The item's limit, kItemBytesAtMost, is not applied here.
    return FitsTheBooks(enrolment.remark, kRemarkBytesAtMost, "备注");
}

std::string PlainPoints(std::int32_t points) {
    // Built from the number rather than the typed text, so no "+" or space that was typed
    // survives.
    return ToText(static_cast<double>(points));
}

EntryLines AdditionLines(const PointsEntry& entry) {
    const std::string stamp = TimeStamp(entry.time);
    // One stamp serves both lines, so the history and the ledger agree to the second; the points
    // go in as typed.
    return {AddPointsEntry(entry.points, stamp), LedgerEntry(entry.points, stamp)};
}

EntryLines RedemptionLines(const PointsEntry& entry) {
    // A redemption gets no ledger line: the ledger holds only additions and their taking back.
    return {RedemptionEntry(entry.points, entry.item, TimeStamp(entry.time)), std::nullopt};
}

EntryLines TakeBackLines(EntryKind kind, std::int32_t points, const DateTime& time) {
    const std::string stamp = TimeStamp(time);
    const std::string plain = PlainPoints(points);
    if (kind == EntryKind::Addition) {
        // The ledger line carries the negated points, so the two ledger lines sum to nought:
        // taking back 50 writes "-50". Negating in double avoids overflow at the int32 minimum.
        return {TakenBackAdditionEntry(plain, stamp),
                LedgerEntry(ToText(-static_cast<double>(points)), stamp)};
    }
    return {TakenBackRedemptionEntry(plain, stamp), std::nullopt};
}

namespace {

PlannedTotal Refuse(ChangeAnswer answer) {
    // A refusal carries an empty total and a change of 0.
    return {answer, {}, 0};
}

// An empty total is a card with no points yet: 0.
std::optional<std::int64_t> WholeTotal(std::string_view stored) {
    if (stored.empty()) {
        return 0;
    }
    const ParsedInteger total = ToInteger(stored);
    // A stored total that does not parse as whole gives nothing, which callers turn into NotWhole.
    return total.whole() ? std::optional<std::int64_t>(total.value) : std::nullopt;
}

bool IsWhole(std::int64_t number) {
    return number >= std::numeric_limits<std::int32_t>::min() &&
           number <= std::numeric_limits<std::int32_t>::max();
}

// The change is an entry's points too: taking back a sale of the lowest whole number would need
// one more than the highest.
PlannedTotal Within(std::int64_t total, std::int64_t change) {
    // Both values must fit int32: a stored 2147483600 plus 100 gives 2147483700, which is above
    // the maximum, so the answer is OutOfRange.
    if (!IsWhole(total) || !IsWhole(change)) {
        return Refuse(ChangeAnswer::OutOfRange);
    }
    // The new total is returned as decimal text, ready to store.
    return {ChangeAnswer::Saved, std::to_string(total), static_cast<std::int32_t>(change)};
}

}  // namespace

PlannedTotal PlanTotal(const PointsEntry& entry, std::string_view stored, bool known) {
    const bool redemption = entry.kind == EntryKind::Redemption;
    const ParsedInteger points = ToInteger(entry.points);
    // A negative addition passes here; only a negative redemption cost is refused.
    if (!points.whole() || (redemption && points.value < 0)) {
        return Refuse(ChangeAnswer::BadPoints);
    }
    // Without a total seen, an addition of 0 is refused as well as a negative one.
    if (!entry.totalSeen && !redemption && points.value <= 0) {
        return Refuse(ChangeAnswer::NotPositive);
    }
    if (!entry.totalSeen) {
        if (redemption) {
            return Refuse(ChangeAnswer::NoTotalSeen);
        }
        // `known` matters only without a total seen. With one, a new card's empty stored total
        // must equal the total seen.
        if (!known) {
            return Refuse(ChangeAnswer::UnknownCard);
        }
    } else if (*entry.totalSeen != stored) {
        return Refuse(ChangeAnswer::Changed);
    }
    const std::optional<std::int64_t> current = WholeTotal(stored);
    if (!current) {
        return Refuse(ChangeAnswer::NotWhole);
    }
    // Redeeming the whole balance is allowed: with 30 stored, a cost of 30 leaves 0, while a cost
    // of 31 is Short.
    if (redemption && *current < points.value) {
        return Refuse(ChangeAnswer::Short);
    }
    // The arithmetic is done in int64, so negating and adding cannot overflow before Within checks
    // the range.
    const std::int64_t change = redemption ? -std::int64_t{points.value} : points.value;
    return Within(*current + change, change);
}

PlannedTotal PlanTakeBack(std::int32_t change, std::string_view seen, std::string_view stored) {
    if (seen != stored) {
        return Refuse(ChangeAnswer::Changed);
    }
    const std::optional<std::int64_t> current = WholeTotal(stored);
    if (!current) {
        return Refuse(ChangeAnswer::NotWhole);
    }
    // With 120 stored, taking back an addition of 50 gives 70, with a change of -50; a redemption
    // passes a negative `change`, so its total rises.
    return Within(*current - change, -std::int64_t{change});
}

}  // namespace keppora
