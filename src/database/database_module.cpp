// The database module's one entry: the table of what the program asks of it.

#include "database/database_module.h"

#include "database/database_commands.h"
#include "store/postgres/failure_words.h"
#include "store/postgres/pg_store.h"

namespace keppora::database {
namespace {

Result<std::unique_ptr<Store>> OpenCounterStore(const std::string& conninfo) {
    auto store = std::make_unique<PgStore>(conninfo);
    if (Status ready = store->Recover(); !ready.ok() && !pg::OutOfReach(ready.reason())) {
        return ready;
    }
    return std::unique_ptr<Store>(std::move(store));
}

std::unique_ptr<Store> OpenCommandStore(const std::string& conninfo) {
    return std::make_unique<PgStore>(conninfo, pg::kCommandWaits);
}

std::string Describe(const std::string& conninfo) {
    return PgStore(conninfo).Describe();
}

constexpr Module kModule{
    .version = KEPPORA_VERSION,
    .revision = kModuleRevision,
    .openCounterStore = OpenCounterStore,
    .openCommandStore = OpenCommandStore,
    .describe = Describe,
    .runCommand = RunCommand,
};

}  // namespace
}  // namespace keppora::database

extern "C" __attribute__((visibility("default"))) const keppora::database::Module*
keppora_database_module() {
    return &keppora::database::kModule;
}
