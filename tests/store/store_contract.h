#pragma once

// The store's contract, run on every backend: each backend instantiates StoreContractTest with
// a StoreBackend that makes a fresh, empty store of its kind, for example
//
//     INSTANTIATE_TEST_SUITE_P(Folder, StoreContractTest,
//                              ::testing::Values(StoreBackend{"Folder", &MakeFolderStore}));
//
// in a file of its own contract executable (folder_contract_tests, pg_contract_tests), which
// builds store_contract_test.cpp with it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "store/store.h"

namespace keppora::testing {

// A fresh store, with whatever it needs (a folder, a database) kept alive beside it.
class StoreUnderTest {
  public:
    virtual ~StoreUnderTest() = default;
    virtual Store& store() = 0;
};

struct StoreBackend {
    std::string name;
    std::function<std::unique_ptr<StoreUnderTest>()> make;
};

inline std::string BackendName(const ::testing::TestParamInfo<StoreBackend>& info) {
    return info.param.name;
}

class StoreContractTest : public ::testing::TestWithParam<StoreBackend> {
  protected:
    void SetUp() override { made_ = GetParam().make(); }
    Store& store() { return made_->store(); }

  private:
    std::unique_ptr<StoreUnderTest> made_;
};

}  // namespace keppora::testing
