/*
 * Reads a query's rows in batches through a cursor declared in the connection's open transaction,
 * so Begin must come first; each DECLARE, FETCH and CLOSE is its own QueryInTransaction.
 */
#include "store/postgres/pg_cursor.h"

#include <string>

namespace keppora::pg {

Status ForEachBatch(Connection& connection, std::string_view sql, const Parameters& parameters,
                    int batch, const std::function<Status(const Rows&)>& take) {
    // The cursor's name is fixed, so a `take` that starts another ForEachBatch on this connection
    // would declare a name already open.
    const Result<Rows> declared = connection.QueryInTransaction(
        "DECLARE keppora_batches NO SCROLL CURSOR FOR " + std::string(sql), parameters);
    if (!declared.ok()) {
        return declared.status();
    }
    const std::string fetch = "FETCH " + std::to_string(batch) + " FROM keppora_batches";
    for (;;) {
        const Result<Rows> rows = connection.QueryInTransaction(fetch);
        if (!rows.ok()) {
            return rows.status();
        }
        // Only an empty fetch ends the loop: 250 rows in batches of 100 come as 100, 100, 50, then
        // 0.
        if (rows->count() == 0) {
            break;
        }
        if (Status taken = take(*rows); !taken.ok()) {
            return taken;
        }
    }
    return connection.QueryInTransaction("CLOSE keppora_batches").status();
}

}  // namespace keppora::pg
