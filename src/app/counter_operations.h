#pragma once

#include <functional>

#include "counter/counter.h"
#include "platform/screen.h"

namespace keppora::app {

// One thing a cashier does to a card, run on the main window's controls and the counter's
// store. An empty operation does nothing.
using CounterOperation = std::function<void(Screen&, Counter&)>;

// What the main window's buttons and Enter keys run.
struct CounterOperations {
    CounterOperation lookUpCard;
    CounterOperation addPoints;
    CounterOperation redeemPoints;
    CounterOperation enrolMember;
    CounterOperation undoLastEntry;
};

// The operations of the counter itself; tests may wire others.
CounterOperations TheCounterOperations();

}  // namespace keppora::app
