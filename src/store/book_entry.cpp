/*
 * Turns a BookEntry into the history and ledger text of a data folder by handing its fields to the
 * folder's own line builders, and converts time stamps and kind names to and from a database's
 * text. Openings, additions and redemptions build their lines from points and time. A take-back
 * builds the lines that undo an entry of its taken kind, and an imported entry is its stored text.
 */
#include "store/book_entry.h"

#include <cstdio>
#include <string_view>

#include "platform/numbers.h"
#include "store/change_checks.h"
#include "store/entries.h"

namespace keppora {
namespace {

// The points as the cashier saw them: as typed, or plain.
std::string Shown(const BookEntry& entry, std::int32_t plain) {
    // typed keeps the points exactly as entered, so a line reads as typed even when the number is
    // the same.
    return entry.typed ? *entry.typed : std::to_string(plain);
}

std::string Stamp(const BookEntry& entry) {
    return entry.made ? TimeStamp(*entry.made) : std::string(kClockCaption);
}

// A take-back's lines are those the folder writes for taking back an entry of its kind: the
// added points, or the redeemed cost.
EntryLines TakeBackLinesOf(const BookEntry& entry) {
    const bool addition = entry.takenKind == BookEntryKind::Addition;
    // Points are signed as they changed the balance, so undoing an addition passes them negated
    // and undoing a redemption passes them as stored. An entry with no time passes a default
    // DateTime.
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
            // A redemption's points are what it took from the balance, so they are shown negated
            // as its cost: -50 shows 50.
            return RedemptionEntry(Shown(entry, -entry.points), entry.item, Stamp(entry)) + "\r\n";
        case BookEntryKind::TakeBack:
            return TakeBackLinesOf(entry).history + "\r\n";
        // An imported entry keeps its own text as it stands, with no CR LF added.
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
            // A take-back that has no ledger line gives empty text.
            return TakeBackLinesOf(entry).ledger.value_or("");
        // Openings and redemptions have no line in the ledger.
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
    // Each field is zero-padded to a fixed width: 2026, 12, 13, 9, 5, 1 give "2026-12-13
    // 09:05:01".
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    return buffer;
}

std::optional<DateTime> FromDatabaseTime(const std::string& text) {
    // Exactly YYYY-MM-DD HH:MM:SS: digits where digits go, a day of the calendar, a time of day.
    constexpr std::string_view kShape = "0000-00-00 00:00:00";
    if (text.size() != kShape.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        // A '0' in kShape stands for any digit; every other character must match exactly.
        if (kShape[i] == '0' ? !digit : text[i] != kShape[i]) {
            return std::nullopt;
        }
    }
    const auto number = [&text](std::size_t from, std::size_t length) {
        int value = 0;
        for (std::size_t i = from; i < from + length; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const DateTime time{number(0, 4),  number(5, 2),  number(8, 2),
                        number(11, 2), number(14, 2), number(17, 2)};
    // A year of 0000 or a month of 00 is refused first. DayOf then refuses a day the month lacks,
    // such as 2026-02-30.
    if (time.year < 1 || time.month < 1 || time.month > 12 || time.day < 1 || !DayOf(time).ok() ||
        time.hour > 23 || time.minute > 59 || time.second > 59) {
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
    // Names match exactly, case included: "Opening" is unknown.
    for (const auto& [known, kind] : kNames) {
        if (name == known) {
            return kind;
        }
    }
    return std::nullopt;
}

}  // namespace keppora
