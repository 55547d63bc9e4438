// The store's contract on a PostgreSQL database: a fresh database with the schema for each case.

#include <memory>

#include "store/postgres/pg_store.h"
#include "store/postgres/test_database.h"
#include "store/store_contract.h"

namespace keppora::testing {
namespace {

class DatabaseUnderTest final : public StoreUnderTest {
  public:
    DatabaseUnderTest() : store_(database_.InitialisedStore()) {}
    Store& store() override { return *store_; }

  private:
    TestDatabase database_;
    std::unique_ptr<PgStore> store_;
};

INSTANTIATE_TEST_SUITE_P(Database, StoreContractTest,
                         ::testing::Values(StoreBackend{
                             "Database", [] { return std::make_unique<DatabaseUnderTest>(); },
                             /*chainBooks=*/true}),
                         BackendName);

}  // namespace
}  // namespace keppora::testing
