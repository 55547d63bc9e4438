/*
 * Turns query results into the store's shapes: GBK member rows for the member table and the
 * finder, and BookEntry values for histories and the ledger. Text leaving the database passes
 * through StoredGbk, so one text GBK cannot hold refuses the whole result. EntryOf reads eight
 * columns from an offset in kEntryColumns' order. HistoryOf starts with the placeholder when
 * flagged and appends each entry's history text.
 */
#include "store/postgres/member_rows.h"

#include <array>

#include "platform/numbers.h"
#include "platform/text.h"
#include "store/entries.h"

namespace keppora::pg {

Result<std::string> StoredGbk(std::string_view text) {
    GbkEncoding encoded = EncodeGbk(text);
    if (!encoded.ok()) {
        return Status::Fail(Failure::Refused, "数据库里的这段文字不能写成 GBK（" +
                                                  CannotStore(encoded).reason() + "）：" +
                                                  std::string(text));
    }
    return std::move(encoded.bytes);
}

Result<std::optional<BookEntry>> EntryOf(const Rows& rows, int row, int column) {
    const std::optional<std::string> kindName = rows.Value(row, column);
    // A NULL kind means the LEFT JOIN found no entry, as on the one row of a card without history.
    // That yields nothing, not a failure.
    if (!kindName) {
        return std::optional<BookEntry>();
    }
    const std::optional<BookEntryKind> kind = BookEntryKindNamed(*kindName);
    // An unknown kind fails the whole read.
    if (!kind) {
        return Status::Fail("数据库里有这个程序不认识的记录：" + *kindName);
    }
    BookEntry entry;
    entry.kind = *kind;
    entry.points = ToInteger(rows.Text(row, column + 1)).value;
    entry.typed = rows.Value(row, column + 2);
    entry.item = rows.Text(row, column + 3);
    entry.remark = rows.Text(row, column + 4);
    if (const std::optional<std::string> made = rows.Value(row, column + 5)) {
        entry.made = FromDatabaseTime(*made);
    }
    entry.text = rows.Text(row, column + 6);
    if (const std::optional<std::string> taken = rows.Value(row, column + 7)) {
        // An unknown taken-back kind falls back to Addition instead of failing, unlike the entry's
        // own kind.
        entry.takenKind = BookEntryKindNamed(*taken).value_or(BookEntryKind::Addition);
    }
    return std::optional<BookEntry>(std::move(entry));
}

Result<std::string> HistoryOf(const Rows& rows, int column) {
    std::string history;
    // The flag is read from the first row only: each row of kHistoryQuery repeats the card's
    // m.placeholder. Entries start one column later.
    if (rows.count() > 0 && rows.Text(0, column) == "t") {
        history = kPlaceholderRemark;
    }
    for (int row = 0; row < rows.count(); ++row) {
        const Result<std::optional<BookEntry>> entry = EntryOf(rows, row, column + 1);
        if (!entry.ok()) {
            return entry.status();
        }
        if (*entry) {
            // A row without an entry adds nothing. A card whose only row has none gives the
            // placeholder alone, or empty text.
            history += HistoryText(**entry);
        }
    }
    return history;
}

Result<std::array<std::string, 4>> MemberItemsAsGbk(const Rows& members, int row) {
    std::array<std::string, 4> items;
    for (std::size_t column = 0; column < items.size(); ++column) {
        Result<std::string> bytes = StoredGbk(members.Text(row, static_cast<int>(column)));
        if (!bytes.ok()) {
            return bytes.status();
        }
        items[column] = std::move(bytes).value();
    }
    return items;
}

Result<MemberTable> MemberTableOf(const Rows& members) {
    MemberTableBuilder table;
    // Room for every row, plus 32 bytes of text per row.
    table.Reserve(static_cast<std::size_t>(members.count()),
                  static_cast<std::size_t>(members.count()) * 32);
    for (int row = 0; row < members.count(); ++row) {
        const Result<std::array<std::string, 4>> items = MemberItemsAsGbk(members, row);
        if (!items.ok()) {
            return items.status();
        }
        const auto& [card, name, phone, points] = *items;
        // A row with neither a name nor points is not enrolled, so it is left out. A phone alone
        // does not count.
        if (!name.empty() || !points.empty()) {
            table.Add(card, name, phone, points);
        }
    }
    return std::move(table).Finish();
}

Result<MemberMatches> MatchesOf(const Rows& found) {
    MemberMatches matches;
    // The first row carries the counts, so no row at all means no answer.
    if (found.count() == 0) {
        return Status::Fail("数据库没有回答查找的结果");
    }
    // Columns 4 and 5 of the first row give the count beyond the rows shown and whether still more
    // lie beyond that.
    matches.more = static_cast<std::size_t>(ToInteger(found.Text(0, 4)).value);
    matches.moreBeyond = found.Text(0, 5) == "t";
    for (int row = 1; row < found.count(); ++row) {
        // The GBK bytes serve only as a check. The match keeps the database's text.
        if (const Result<std::array<std::string, 4>> gbk = MemberItemsAsGbk(found, row);
            !gbk.ok()) {
            return gbk.status();
        }
        matches.shown.push_back(
            {found.Text(row, 0), found.Text(row, 1), found.Text(row, 2), found.Text(row, 3)});
    }
    return matches;
}

Result<MemberTable> ReadMemberTable(Connection& connection,
                                    const std::optional<std::string>& shop) {
    // With a shop, the same columns and order as kMembersQuery, limited to those who became
    // members at that shop.
    const Result<Rows> rows =
        shop ? connection.Query(
                   "SELECT card, name, phone, coalesce(shown, balance::text) "
                   "FROM keppora_member WHERE listed IS NOT NULL AND shop = $1 "
                   "ORDER BY listed",
                   {*shop})
             : connection.Query(kMembersQuery);
    if (!rows.ok()) {
        return rows.status();
    }
    return MemberTableOf(*rows);
}

}  // namespace keppora::pg
