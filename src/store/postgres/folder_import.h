#pragma once

// Bringing a data folder's members, histories, ledger and administrator password into an empty
// database, all in one transaction or nothing.

#include <cstddef>
#include <string>

#include "platform/status.h"
#include "store/postgres/pg_connection.h"

namespace keppora::pg {

struct Imported {
    std::size_t members = 0;
    std::size_t histories = 0;
    std::size_t ledgerLines = 0;
    bool password = false;
};

// Refuses, with Failure::Refused and one line for each card or file and why, a folder holding
// anything that could not be written back as it is: a balance that is no whole number, a
// history file with entries but no member, bytes that are not GBK, a ledger whose lines do not
// end with CR LF, a member file laid out otherwise than the program writes it, a change a crash
// interrupted. Refuses a database that holds members, histories, ledger lines or a password.
[[nodiscard]] Result<Imported> ImportFolder(Connection& connection, const std::string& folder);

}  // namespace keppora::pg
