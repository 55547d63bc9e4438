#include "store/postgres/member_rows.h"

#include "platform/numbers.h"
#include "platform/text.h"
#include "store/entries.h"
#include "store/folder/ledger_lines.h"  // ParseLedgerLine, the ledger file's own reader
#include "store/postgres/folder_layout.h"

namespace keppora::pg {

std::string StoredGbk(std::string_view text) {
    GbkEncoding encoded = EncodeGbk(text);
    return encoded.ok() ? std::move(encoded.bytes) : std::string(text);
}

std::string MemberFileBytes(const Rows& members) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(members.count()) * 64);
    for (int row = 0; row < members.count(); ++row) {
        AppendMemberSection(bytes, StoredGbk(members.Text(row, 0)), StoredGbk(members.Text(row, 1)),
                            StoredGbk(members.Text(row, 2)), StoredGbk(members.Text(row, 3)));
    }
    return bytes;
}

Result<std::optional<BookEntry>> EntryOf(const Rows& rows, int row, int column) {
    const std::optional<std::string> kindName = rows.Value(row, column);
    if (!kindName) {
        return std::optional<BookEntry>();
    }
    const std::optional<BookEntryKind> kind = BookEntryKindNamed(*kindName);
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
        entry.takenKind = BookEntryKindNamed(*taken).value_or(BookEntryKind::Addition);
    }
    return std::optional<BookEntry>(std::move(entry));
}

Result<std::string> HistoryOf(const Rows& rows, int column) {
    std::string history;
    if (rows.count() > 0 && rows.Text(0, column) == "t") {
        history = kPlaceholderRemark;
    }
    for (int row = 0; row < rows.count(); ++row) {
        const Result<std::optional<BookEntry>> entry = EntryOf(rows, row, column + 1);
        if (!entry.ok()) {
            return entry.status();
        }
        if (*entry) {
            history += HistoryText(**entry);
        }
    }
    return history;
}

Result<std::string> LedgerBytes(const Rows& ledger) {
    std::string bytes;
    for (int row = 0; row < ledger.count(); ++row) {
        const Result<std::optional<BookEntry>> entry = EntryOf(ledger, row, 0);
        if (!entry.ok()) {
            return entry.status();
        }
        if (*entry) {
            bytes += StoredGbk(LedgerText(**entry)) + "\r\n";
        }
    }
    return bytes;
}

MemberTable MemberTableOf(const Rows& members) {
    MemberTableBuilder table;
    table.Reserve(static_cast<std::size_t>(members.count()),
                  static_cast<std::size_t>(members.count()) * 32);
    for (int row = 0; row < members.count(); ++row) {
        const std::string name = StoredGbk(members.Text(row, 1));
        const std::string points = StoredGbk(members.Text(row, 3));
        if (!name.empty() || !points.empty()) {
            table.Add(StoredGbk(members.Text(row, 0)), name, StoredGbk(members.Text(row, 2)),
                      points);
        }
    }
    return std::move(table).Finish();
}

Result<MemberTable> ReadMemberTable(Connection& connection) {
    const Result<Rows> rows = connection.Query(kMembersQuery);
    if (!rows.ok()) {
        return rows.status();
    }
    return MemberTableOf(*rows);
}

std::size_t LedgerQueryRows::ForEach(const std::function<void(const LedgerRow&)>& take) const {
    constexpr int kShopColumn = 8;
    constexpr int kCounterColumn = 9;
    LedgerRow row;
    std::size_t unreadable = 0;
    for (int at = 0; at < entries_.count(); ++at) {
        const Result<std::optional<BookEntry>> entry = EntryOf(entries_, at, 0);
        if (!entry.ok() || !*entry) {
            continue;  // never: every kind was known when the rows were read
        }
        // Each entry's ledger line, read back as a data folder's ledger is, so both stores give
        // the same rows: an imported line that does not read is counted, as in its file.
        const std::string line = StoredGbk(LedgerText(**entry));
        if (line.empty()) {
            continue;  // as in a ledger file, an empty line holds no entry
        }
        const std::optional<LedgerLine> read = ParseLedgerLine(line);
        if (!read) {
            ++unreadable;
            continue;
        }
        const bool imported = (*entry)->kind == BookEntryKind::Imported;
        row.time = read->time;
        row.points = read->points;
        row.shop = imported ? std::string() : entries_.Text(at, kShopColumn);
        row.counter = imported ? std::string() : entries_.Text(at, kCounterColumn);
        take(row);
    }
    return unreadable;
}

Result<LedgerQueryRows> ReadLedgerRows(Connection& connection) {
    Result<Rows> rows = connection.Query(kLedgerRowsQuery);
    if (!rows.ok()) {
        return rows.status();
    }
    for (int at = 0; at < rows->count(); ++at) {
        if (const Result<std::optional<BookEntry>> entry = EntryOf(*rows, at, 0); !entry.ok()) {
            return entry.status();
        }
    }
    return LedgerQueryRows(std::move(rows).value());
}

}  // namespace keppora::pg
