#pragma once

// The schema's version in the database, and bringing it to this program's. From version 6 on,
// Keppora's tables and functions live in a schema of their own, `keppora`; those of versions 1 to
// 5 live where its migrations made them (the owner's first schema then, usually public) and move
// into `keppora` when the owner upgrades. Only the owner's commands change the schema: a counter
// checks it and is refused when it is not this program's.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"
#include "store/postgres/migrations.h"
#include "store/postgres/pg_connection.h"

namespace keppora::pg {

// The oldest PostgreSQL this program uses, as libpq numbers versions: 14, the first whose
// pg_terminate_backend waits for the process it ends (with a timeout), which settling a change
// whose answer was lost needs (PgStore::Settle); xid8, pg_xact_status and the server's own
// sha256 are there by then too.
inline constexpr int kOldestServerVersion = 140000;

// The version whose migration moves everything into the schema `keppora`.
inline constexpr int kOwnSchemaVersion = 6;

// Refused, with a message for people, when the server (its version as libpq gives it) is older
// than kOldestServerVersion.
[[nodiscard]] Status CheckServerVersion(int version);

// Makes the schema in a database that has none (--init). Fails, changing nothing, when it has
// one, or when the server's set-up would let a counter's login reach past its functions (see
// SetupProblems). `migrations` are this program's; a test may give others.
[[nodiscard]] Status CreateSchema(Connection& connection,
                                  std::span<const std::string_view> migrations = Migrations());

// Upgrades an older schema to this program's, for the owner; refuses, with a message for people,
// a database that has no schema or a newer one than this program knows, and an upgrade after
// which the server's set-up would be unsafe (nothing is then changed).
[[nodiscard]] Status UpgradeSchema(Connection& connection,
                                   std::span<const std::string_view> migrations = Migrations());

// Checks, by `until` and changing nothing, that the database holds this program's schema: one
// statement when it does. A schema that is older is refused with words that ask the owner to
// upgrade it; none, or a newer one, as UpgradeSchema refuses them.
[[nodiscard]] Status CheckSchema(Connection& connection, Deadline until,
                                 std::span<const std::string_view> migrations = Migrations());

// What of the server's set-up would let a counter's login reach past its functions, each with the
// SQL that mends it: who may create in a schema on the functions' path, counters that are
// superusers, what in Keppora's schema is not the owner's, what a counter may change or read
// around the functions. None when all is well. Only on this program's schema.
struct SetupProblem {
    std::string problem;
    std::string mend;
};
[[nodiscard]] Result<std::vector<SetupProblem>> SetupProblems(Connection& connection);

}  // namespace keppora::pg
