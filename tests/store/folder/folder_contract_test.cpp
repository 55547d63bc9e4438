// The store's contract on the GBK folder.

#include <chrono>
#include <memory>

#include "common/temp_folder.h"
#include "store/folder/folder_store.h"
#include "store/store_contract.h"

namespace keppora::testing {
namespace {

// Provides the shared store contract tests with a FolderStore over a fresh temporary folder. It
// waits 200 ms for the member file, and its clock is fixed at 2026-12-13 09:00:00, so dated output
// is predictable.
class FolderUnderTest final : public StoreUnderTest {
  public:
    FolderUnderTest()
        : store_(folder_.path(), FolderStore::Options{std::chrono::milliseconds(200), [] {
                                                          return DateTime{2026, 12, 13, 9, 0, 0};
                                                      }}) {}
    Store& store() override { return store_; }

  private:
    // folder_ is declared before store_, so it exists when store_ is built from its path and is
    // destroyed after store_.
    TempFolder folder_;
    FolderStore store_;
};

INSTANTIATE_TEST_SUITE_P(Folder, StoreContractTest,
                         ::testing::Values(StoreBackend{
                             "Folder", [] { return std::make_unique<FolderUnderTest>(); }}),
                         BackendName);

}  // namespace
}  // namespace keppora::testing
