#include "store/book_entry.h"

#include <cstdio>

#include "platform/numbers.h"
#include "store/change_checks.h"
#include "store/entries.h"

namespace keppora {
namespace {

// The points as the cashier saw them: as typed, or plain.
std::string Shown(const BookEntry& entry, std::int32_t plain) {
    return entry.typed ? *entry.typed : std::to_string(plain);
}

std::string Stamp(const BookEntry& entry) {
    return entry.made ? TimeStamp(*entry.made) : std::string(kClockCaption);
}

// A take-back's lines are those the folder writes for taking back an entry of its kind: the
// added points, or the redeemed cost.
EntryLines TakeBackLinesOf(const BookEntry& entry) {
    const bool addition = entry.takenKind == BookEntryKind::Addition;
    return TakeBackLines(addition ? EntryKind::Addition : EntryKind::Redemption,
                         addition ? -entry.points : entry.points, entry.made.value_or(DateTime{}));
}

}  // namespace

std::string HistoryText(const BookEntry& entry) {
    switch (entry.kind) {
        case BookEntryKind::Opening:
            return entry.remark + EnrolmentEntry(Shown(entry, entry.points)) + "\r\n";
        case BookEntryKind::Addition:
            return AddPointsEntry(Shown(entry, entry.points), Stamp(entry)) + "\r\n";
        case BookEntryKind::Redemption:
            return RedemptionEntry(Shown(entry, -entry.points), entry.item, Stamp(entry)) + "\r\n";
        case BookEntryKind::TakeBack:
            return TakeBackLinesOf(entry).history + "\r\n";
        case BookEntryKind::Imported:
            break;
    }
    return entry.text;
}

std::string LedgerText(const BookEntry& entry) {
    switch (entry.kind) {
        case BookEntryKind::Addition:
            return LedgerEntry(Shown(entry, entry.points), Stamp(entry));
        case BookEntryKind::TakeBack:
            return TakeBackLinesOf(entry).ledger.value_or("");
        case BookEntryKind::Opening:
        case BookEntryKind::Redemption:
            return {};
        case BookEntryKind::Imported:
            break;
    }
    return entry.text;
}

std::string DatabaseTime(const DateTime& time) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    return buffer;
}

std::optional<DateTime> FromDatabaseTime(const std::string& text) {
    DateTime time;
    int read = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &time.year, &time.month, &time.day,
                    &time.hour, &time.minute, &time.second, &read) != 6 ||
        static_cast<std::size_t>(read) != text.size()) {
        return std::nullopt;
    }
    return time;
}

std::optional<BookEntryKind> BookEntryKindNamed(const std::string& name) {
    static constexpr std::pair<const char*, BookEntryKind> kNames[] = {
        {"opening", BookEntryKind::Opening},       {"addition", BookEntryKind::Addition},
        {"redemption", BookEntryKind::Redemption}, {"take_back", BookEntryKind::TakeBack},
        {"imported", BookEntryKind::Imported},
    };
    for (const auto& [known, kind] : kNames) {
        if (name == known) {
            return kind;
        }
    }
    return std::nullopt;
}

}  // namespace keppora
