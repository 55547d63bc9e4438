#pragma once

#include <functional>

#include "platform/screen.h"
#include "store/store_paths.h"

namespace keppora::app {

// One thing a cashier does to a card, run on the main window's controls and the member store.
// An empty operation does nothing.
using CounterOperation = std::function<void(Screen&, const StorePaths&)>;

// What the main window's buttons and Enter keys run.
struct CounterOperations {
    CounterOperation lookUpCard;
    CounterOperation addPoints;
    CounterOperation redeemPoints;
    CounterOperation enrolMember;
};

}  // namespace keppora::app
