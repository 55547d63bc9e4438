#pragma once

#include <string>
#include <vector>

#include "app/waiting_store.h"
#include "store/offline/offline_state.h"

namespace keppora::app {

// The offline counter as the windows use it: its list of refused additions is read and changed
// on the store's worker thread, as every store call is, since either may wait on the queue's
// lock, its file lock or a rewrite of its log. The state, kept in memory, is read at once.
class WaitingOfflineCounter final : public OfflineCounter {
  public:
    WaitingOfflineCounter(OfflineCounter& counter, WaitingStore& store)
        : counter_(counter), store_(store) {}

    OfflineState State() const override;
    Result<std::vector<RefusedAddition>> Refused() const override;
    Status Dismiss(const std::string& key) override;

  private:
    OfflineCounter& counter_;
    WaitingStore& store_;
};

}  // namespace keppora::app
