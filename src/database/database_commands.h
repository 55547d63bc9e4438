#pragma once

// What the command line does on a database without opening a window: make its tables, move a
// data folder in or out, check the books, name a counter's shop.

#include <string>

#include "database/database_module.h"

namespace keppora::database {

// Runs the command on the database `conninfo` names. Gives the exit code: 0, or 1 with the
// reason on stderr; --check gives 1 too when a card's balance is not the sum of its entries.
int RunCommand(const std::string& conninfo, const Command& command);

}  // namespace keppora::database
