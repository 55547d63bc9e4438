/*
 * Reads the ledger in its own read-only, repeatable-read transaction, batch by batch through
 * ForEachBatch. Each readable row goes to the caller, and rows whose time or points do not read
 * are counted. Once begun, the transaction is rolled back whether reading succeeded or not, so the
 * connection is left with none open.
 */
#include "store/postgres/ledger_query_rows.h"

#include "platform/numbers.h"
#include "store/book_entry.h"
#include "store/postgres/pg_cursor.h"

namespace keppora::pg {
namespace {

// Rows fetched per batch.
constexpr int kBatch = 20000;

// A NULL $1 selects every shop. Imported entries show an empty shop and counter, and other
// entries' NULL shop becomes empty.
constexpr std::string_view kLedgerRowsQuery =
    "SELECT to_char(made, 'YYYY-MM-DD HH24:MI:SS'), ledger_points, "
    "CASE WHEN kind = 'imported' THEN '' ELSE coalesce(shop, '') END, "
    "CASE WHEN kind = 'imported' THEN '' ELSE counter END "
    "FROM keppora_entry WHERE in_ledger AND ($1::text IS NULL OR shop = $1) ORDER BY position";

}  // namespace

Result<std::size_t> LedgerQueryRows::ForEach(
    const std::function<void(const LedgerRow&)>& take) const {
    if (Status begun = connection_->Begin(); !begun.ok()) {
        return begun;
    }
    // One snapshot, read only: the rows agree with each other however long they take to read.
    std::size_t unreadable = 0;
    Status read =
        connection_
            ->QueryInTransaction("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY")
            .status();
    if (read.ok()) {
        read = ForEachBatch(*connection_, kLedgerRowsQuery, {shop_}, kBatch, [&](const Rows& rows) {
            // One row is reused for the whole batch, and every field is overwritten before each
            // take, so take must copy what it keeps.
            LedgerRow row;
            for (int at = 0; at < rows.count(); ++at) {
                const std::optional<std::string> points = rows.Value(at, 1);
                const std::optional<DateTime> time = FromDatabaseTime(rows.Text(at, 0));
                // A NULL ledger_points is counted as unreadable and skipped, as is a time stamp
                // that does not parse. The import stores NULL points for a ledger line that
                // ParseLedgerLine could not read.
                if (!points || !time) {
                    ++unreadable;
                    continue;
                }
                row.time = *time;
                row.points = ToInteger(*points).value;
                row.shop = rows.Text(at, 2);
                row.counter = rows.Text(at, 3);
                take(row);
            }
            return Status::Ok();
        });
    }
    // Also runs after a failed read, ending the transaction before the failure is returned.
    connection_->Rollback();  // read only: nothing to commit
    if (!read.ok()) {
        return read;
    }
    return unreadable;
}

}  // namespace keppora::pg
