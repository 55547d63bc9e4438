// The database module's one entry: the table of what the program asks of it.

#include "database/database_module.h"

#include "database/database_commands.h"
#include "database/database_export.h"
#include "store/offline/offline_store.h"
#include "store/postgres/failure_words.h"
#include "store/postgres/pg_store.h"

namespace keppora::database {
namespace {

// A counter goes on selling while the server is out of reach: additions are kept in its own
// folder and sent when the server is back, on a connection of their own.
CounterStore KeepSellingOffline(std::unique_ptr<PgStore> online, const std::string& conninfo,
                                const std::string& counterFolder) {
    auto store = std::make_unique<OfflineStore>(
        std::move(online), [conninfo] { return std::make_unique<PgStore>(conninfo); },
        counterFolder);
    OfflineCounter* offline = store.get();
    return {std::move(store), offline};
}

Result<CounterStore> OpenCounterStore(const std::string& conninfo,
                                      const std::string& counterFolder) {
    CounterStore counter =
        KeepSellingOffline(std::make_unique<PgStore>(conninfo), conninfo, counterFolder);
    // A schema this program cannot use, or the counter's own files unusable, stop the start; a
    // server out of reach does not. Asked through the offline store, which then knows the
    // server is out of reach and does not make the sign-in wait for it again.
    if (Status ready = counter.store->Recover(); !ready.ok() && !pg::OutOfReach(ready.reason())) {
        return ready;
    }
    return counter;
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

extern "C" KEPPORA_DATABASE_EXPORT const keppora::database::Module* keppora_database_module() {
    return &keppora::database::kModule;
}
