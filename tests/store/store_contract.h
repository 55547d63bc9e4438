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

#include <chrono>
#include <functional>
#include <memory>
#include <regex>
#include <string>

#include "platform/clock.h"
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
    // A chain's books on a server: the server stamps each entry with its own clock, not the
    // counter's, and every text a counter types is one line within its box's length.
    bool chainBooks = false;
};

inline std::string BackendName(const ::testing::TestParamInfo<StoreBackend>& info) {
    return info.param.name;
}

class StoreContractTest : public ::testing::TestWithParam<StoreBackend> {
  protected:
    void SetUp() override { made_ = GetParam().make(); }
    Store& store() { return made_->store(); }

    // A history as the cases compare it: on a chain's books, whose server stamps the entries,
    // every time stamp reads alike.
    std::string Comparable(const std::string& history) const {
        if (!GetParam().chainBooks) {
            return history;
        }
        static const std::regex kStamp(
            "当前时间：[0-9]+年[0-9]+月[0-9]+日[0-9]+时[0-9]+分[0-9]+秒");
        return std::regex_replace(history, kStamp, "当前时间：（时间）");
    }

    // The day the cases' entries fall on: their own, or the server's today.
    std::chrono::year_month_day EntryDay() const {
        return GetParam().chainBooks
                   ? DayOf(CurrentTime())
                   : std::chrono::year_month_day(std::chrono::year(2026), std::chrono::month(12),
                                                 std::chrono::day(13));
    }

  private:
    std::unique_ptr<StoreUnderTest> made_;
};

}  // namespace keppora::testing
