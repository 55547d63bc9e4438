#pragma once

// The database's members and entries as the store's rows: the member table for finding a
// member, the report and the exports, and each entry for the lines of a history or the ledger.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/status.h"
#include "store/book_entry.h"
#include "store/member_finder.h"
#include "store/member_table.h"
#include "store/postgres/pg_connection.h"

namespace keppora::pg {

// The members in the order they became members, as a member file lists them; the total as it
// reads.
inline constexpr std::string_view kMembersQuery =
    "SELECT card, name, phone, coalesce(shown, balance::text) FROM keppora_member "
    "WHERE listed IS NOT NULL ORDER BY listed";

// An entry's columns as EntryOf reads them, from keppora_entry e and the entry it takes back, t.
inline constexpr std::string_view kEntryColumns =
    "e.kind::text, e.points, e.typed, e.item, e.remark, "
    "to_char(e.made, 'YYYY-MM-DD HH24:MI:SS'), e.text, t.kind::text";

// The ledger's entries in their order.
inline const std::string kLedgerQuery =
    "SELECT " + std::string(kEntryColumns) +
    " FROM keppora_entry e LEFT JOIN keppora_entry t ON t.key = e.takes_back "
    "WHERE e.in_ledger ORDER BY e.position";

// A card's history for display, as keppora_look_up gives it but writing nothing: whether it
// starts with the placeholder, then its entries (none on a card's only row when it has none).
inline const std::string kHistoryQuery =
    "SELECT m.placeholder, " + std::string(kEntryColumns) +
    " FROM keppora_member m LEFT JOIN keppora_entry e ON e.card = m.card AND e.in_history "
    "LEFT JOIN keppora_entry t ON t.key = e.takes_back WHERE m.card = $1 ORDER BY e.position";

// The entry in the row, its columns from `column` on as kEntryColumns gives them; nothing
// when the row holds no entry.
[[nodiscard]] Result<std::optional<BookEntry>> EntryOf(const Rows& rows, int row, int column);

// A card's history from rows that hold, from `column` on, whether it starts with the
// placeholder and then an entry each (kHistoryQuery, keppora_look_up).
[[nodiscard]] Result<std::string> HistoryOf(const Rows& rows, int column);

// Text as GBK bytes, for a file or a table the shop's GBK files are made of. The books hold only
// text GBK holds; text that is not (put in by hand around the books' checks) is refused, naming
// it, never written as other bytes.
[[nodiscard]] Result<std::string> StoredGbk(std::string_view text);

// A row of kMembersQuery's as GBK bytes, as StoredGbk gives them: card, name, phone, points.
[[nodiscard]] Result<std::array<std::string, 4>> MemberItemsAsGbk(const Rows& members, int row);

// The members of kMembersQuery's rows that are enrolled (Member::enrolled: a name or points), in
// enrolment order, with their texts as StoredGbk gives them; refused as StoredGbk refuses.
[[nodiscard]] Result<MemberTable> MemberTableOf(const Rows& members);

// What keppora_find_members answered: its first row the count beyond the rows shown, then a
// member a row (card, name, phone, total). Refused as StoredGbk refuses a text shown that GBK
// cannot hold, since the cashier would choose a card of other bytes.
[[nodiscard]] Result<MemberMatches> MatchesOf(const Rows& found);

// Every member, as MemberTableOf lists them; or those who became members at one shop.
[[nodiscard]] Result<MemberTable> ReadMemberTable(Connection& connection,
                                                  const std::optional<std::string>& shop = {});

}  // namespace keppora::pg
