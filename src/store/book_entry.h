#pragma once

// An entry of the books as a database keeps it: what a change did, never a line of text. The
// card's history lines and the ledger's lines are made from it in exactly the bytes a data
// folder holds, by the same functions the folder writes them with.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"

namespace keppora {

enum class BookEntryKind { Opening, Addition, Redemption, TakeBack, Imported };

struct BookEntry {
    BookEntryKind kind = BookEntryKind::Addition;
    std::int32_t points = 0;           // what it added to the card's balance
    std::optional<std::string> typed;  // the points as typed, when not the plain number
    std::string item;                  // a redemption's
    std::string remark;                // an opening's
    std::optional<DateTime> made;      // its time stamp
    std::string text;                  // an imported entry's own text
    BookEntryKind takenKind = BookEntryKind::Addition;  // a take-back's: what it takes back
};

// The entry in the card's history: its line with CR LF, an opening's remark before its line, or
// an imported entry's own text.
std::string HistoryText(const BookEntry& entry);

// The entry's line in the ledger, without its line break.
std::string LedgerText(const BookEntry& entry);

// "2026-12-13 09:05:01", as a database reads and writes a time stamp; nothing for text of
// another shape, or for a day the calendar does not have or a time the day does not have.
std::string DatabaseTime(const DateTime& time);
std::optional<DateTime> FromDatabaseTime(const std::string& text);

// The kind a database names ("opening", "addition", …); nothing for a name it does not know.
std::optional<BookEntryKind> BookEntryKindNamed(const std::string& name);

}  // namespace keppora
