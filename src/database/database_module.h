#pragma once

// What the program asks of the database module, libkeppora-database.so: the database store, the
// offline store around a counter's, the database's command-line actions, and libpq with
// everything libpq loads (Kerberos, LDAP, TLS). The program opens the module only when a
// database is chosen, so a start on a data folder loads none of it. The module hands out one
// table through one C entry; everything else in it is hidden.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/status.h"
#include "store/offline/offline_state.h"
#include "store/store.h"

namespace keppora::database {

// A database action of the command line, as plain text: the module knows no toolkit.
struct Command {
    enum class Action { Init, ImportFolder, ExportFolder, CheckBooks, AddCounter, Upgrade };
    Action action = Action::Init;
    std::string folder;   // ImportFolder, ExportFolder
    std::string counter;  // AddCounter: the counter's login role
    std::string shop;     // AddCounter
};

// The store a counter sells on, and what it tells of the additions it keeps while the server is
// out of reach (none for a store that keeps none).
struct CounterStore {
    std::unique_ptr<Store> store;
    OfflineCounter* offline = nullptr;
};

struct Module {
    // The program's version and the table's revision, which the program checks before it uses
    // anything else: a module of another build may lay out the table or the store otherwise.
    const char* version;
    std::uint32_t revision;

    // The store a counter sells on, keeping its own files in `counterFolder`, which is there.
    // The schema is checked (and upgraded when older) first, so a database this program cannot
    // use is refused here; a server out of reach is not: the counter goes on selling offline,
    // in the OfflineStore around the database's store.
    Result<CounterStore> (*openCounterStore)(const std::string& conninfo,
                                             const std::string& counterFolder);
    // The store --report and the exports read at a terminal, which waits as long as a command
    // may.
    std::unique_ptr<Store> (*openCommandStore)(const std::string& conninfo);
    // The database's host and name, for --help: never a password.
    std::string (*describe)(const std::string& conninfo);
    // Runs a database action of the command line on the database, telling what it did on
    // stdout and why it failed on stderr. Gives the exit code: 0, or 1 (--check: also when a
    // card's balance is not the sum of its entries).
    int (*runCommand)(const std::string& conninfo, const Command& command);
};

// Changes whenever Module, Command or anything they carry (the Store interface) changes.
inline constexpr std::uint32_t kModuleRevision = 2;

inline constexpr char kModuleName[] = "keppora-database";
// The C entry: `const Module* keppora_database_module()`.
inline constexpr char kModuleEntry[] = "keppora_database_module";
using ModuleEntry = const Module* (*)();

}  // namespace keppora::database
