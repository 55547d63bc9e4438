#include "store/change_checks.h"

#include "platform/numbers.h"
#include "platform/text.h"
#include "store/card_number.h"
#include "store/entries.h"

namespace keppora {

Status UsableCard(std::string_view card) {
    if (Status usable = CheckCardNumber(card); !usable.ok()) {
        return Status::Fail(Failure::Refused, usable.reason());
    }
    return Status::Ok();
}

Status StorableTexts(std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts) {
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
    return StorableTexts(
        {enrolment.name, enrolment.phone, enrolment.openingPoints, enrolment.remark});
}

std::string PlainPoints(std::int32_t points) {
    return ToText(static_cast<double>(points));
}

EntryLines AdditionLines(const PointsEntry& entry) {
    const std::string stamp = TimeStamp(entry.time);
    return {AddPointsEntry(entry.points, stamp), LedgerEntry(entry.points, stamp)};
}

EntryLines RedemptionLines(const PointsEntry& entry) {
    return {RedemptionEntry(entry.points, entry.item, TimeStamp(entry.time)), std::nullopt};
}

EntryLines TakeBackLines(const TakeBackEntry& entry) {
    const std::string stamp = TimeStamp(entry.time);
    const std::string points = PlainPoints(entry.points);
    if (entry.kind == EntryKind::Addition) {
        return {TakenBackAdditionEntry(points, stamp),
                LedgerEntry(ToText(-static_cast<double>(entry.points)), stamp)};
    }
    return {TakenBackRedemptionEntry(points, stamp), std::nullopt};
}

}  // namespace keppora
