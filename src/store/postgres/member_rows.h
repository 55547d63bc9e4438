#pragma once

// The database's members and ledger as the store's rows, for finding a member, the report and
// the exports; and in a data folder's files' own form, for writing the database out as a folder.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/status.h"
#include "store/book_entry.h"
#include "store/ledger_rows.h"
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

// Text as GBK bytes. Only text GBK holds is ever stored; anything else is kept as it is rather
// than lost.
std::string StoredGbk(std::string_view text);

// The rows of kMembersQuery as the GBK bytes of a member file.
std::string MemberFileBytes(const Rows& members);

// The rows of kLedgerQuery as the GBK bytes of a ledger, each line ending in CR LF.
[[nodiscard]] Result<std::string> LedgerBytes(const Rows& ledger);

// The members of kMembersQuery's rows that are enrolled (Member::enrolled: a name or points), in
// enrolment order, with their texts as StoredGbk gives them.
MemberTable MemberTableOf(const Rows& members);

// Every member, as MemberTableOf lists them.
[[nodiscard]] Result<MemberTable> ReadMemberTable(Connection& connection);

// The ledger's entries as kLedgerQuery gives them, then the shop and the counter of each.
inline const std::string kLedgerRowsQuery =
    "SELECT " + std::string(kEntryColumns) +
    ", e.shop, e.counter FROM keppora_entry e LEFT JOIN keppora_entry t ON t.key = e.takes_back "
    "WHERE e.in_ledger ORDER BY e.position";

// The rows of kLedgerRowsQuery as the store's ledger rows: each entry's ledger line read as a
// data folder's is, with the shop and the counter that made it (none for an imported line).
class LedgerQueryRows final : public LedgerRows {
  public:
    bool exists() const override { return true; }
    bool namesShops() const override { return true; }
    std::size_t ForEach(const std::function<void(const LedgerRow&)>& take) const override;

  private:
    friend Result<LedgerQueryRows> ReadLedgerRows(Connection& connection);
    explicit LedgerQueryRows(Rows entries) : entries_(std::move(entries)) {}

    Rows entries_;  // every kind among them known
};

// The whole ledger, as LedgerQueryRows reads it. Fails, as the look-up does, on an entry of a kind
// this program does not know.
[[nodiscard]] Result<LedgerQueryRows> ReadLedgerRows(Connection& connection);

}  // namespace keppora::pg
