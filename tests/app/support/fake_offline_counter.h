#pragma once

// An offline counter whose state and refused additions a test sets as it likes.

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "store/offline/offline_state.h"

namespace keppora::testing {

class FakeOfflineCounter final : public OfflineCounter {
  public:
    OfflineState state;
    std::vector<RefusedAddition> refused;
    std::vector<std::string> dismissed;  // keys, in order
    // The thread each call to the list came from, in order.
    mutable std::vector<std::thread::id> listCallers;

    OfflineState State() const override { return state; }
    Result<std::vector<RefusedAddition>> Refused() const override {
        listCallers.push_back(std::this_thread::get_id());
        return refused;
    }
    Status Dismiss(const std::string& key) override {
        listCallers.push_back(std::this_thread::get_id());
        std::erase_if(refused, [&](const RefusedAddition& one) { return one.key == key; });
        dismissed.push_back(key);
        state.refused = refused.size();
        return Status::Ok();
    }
};

}  // namespace keppora::testing
