#pragma once

#include <string>

#include "app/command_line.h"
#include "store/store.h"

namespace keppora::app {

// --report and the exports, in that order: they read the store (`where` says which, as the
// report's heading shows it) and write to the
// terminal or to .xlsx or CSV files, with no window and no password. Gives the exit code: 0, or 1
// with the reason on stderr when a file cannot be read or an export cannot be written. Members
// whose points are no whole number are counted on stderr.
int RunReadOnlyCommands(const CommandLine& command, Store& store, const std::string& where);

}  // namespace keppora::app
