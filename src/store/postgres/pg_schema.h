#pragma once

// The schema's version in the database, and bringing it to this program's.

#include "platform/status.h"
#include "store/postgres/pg_connection.h"

namespace keppora::pg {

// Makes the schema in a database that has none. Fails, changing nothing, when it has one.
[[nodiscard]] Status CreateSchema(Connection& connection);

// Upgrades an older schema to this program's; refuses, with a message for people, a database
// that has no schema or a newer one than this program knows.
[[nodiscard]] Status UpgradeSchema(Connection& connection);

}  // namespace keppora::pg
