#pragma once

// The schema's version in the database, and bringing it to this program's.

#include <span>
#include <string_view>

#include "platform/status.h"
#include "store/postgres/migrations.h"
#include "store/postgres/pg_connection.h"

namespace keppora::pg {

// Makes the schema in a database that has none. Fails, changing nothing, when it has one.
// `migrations` are this program's; a test may give others.
[[nodiscard]] Status CreateSchema(Connection& connection,
                                  std::span<const std::string_view> migrations = Migrations());

// Upgrades an older schema to this program's; refuses, with a message for people, a database
// that has no schema or a newer one than this program knows.
[[nodiscard]] Status UpgradeSchema(Connection& connection,
                                   std::span<const std::string_view> migrations = Migrations());

}  // namespace keppora::pg
