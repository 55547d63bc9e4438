#pragma once

// What the windows ask of a counter on a database that may be out of reach: whether it is, how
// many additions it keeps here until the server is reached, and the kept additions the server
// refused, which wait for a manager.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/status.h"

namespace keppora {

struct OfflineState {
    bool offline = false;     // the server was out of reach at the last try
    std::size_t waiting = 0;  // additions kept here, not yet in the server
    std::size_t refused = 0;  // kept additions the server refused, and lines set aside
    // Kept additions that the server, reached, did not take for a fault of its own (an error,
    // not a refusal): sent again at every round, and told, until it takes them.
    std::size_t stuck = 0;
};

// A kept addition the server would not take, with its words for why.
struct RefusedAddition {
    std::string key;
    std::string card;
    std::string points;  // as typed
    DateTime time;       // when the cashier pressed the button
    std::string reason;
};

class OfflineCounter {
  public:
    virtual ~OfflineCounter() = default;

    // Cheap, from any thread: the status line reads it at every tick of the clock.
    virtual OfflineState State() const = 0;

    // The refused additions, oldest first.
    [[nodiscard]] virtual Result<std::vector<RefusedAddition>> Refused() const = 0;

    // A manager has dealt with a refused addition: it leaves the list.
    [[nodiscard]] virtual Status Dismiss(const std::string& key) = 0;
};

}  // namespace keppora
