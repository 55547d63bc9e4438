#pragma once

#include "counter/counter.h"
#include "platform/screen.h"

namespace keppora {

// Adds PointsToAddBox's points to the looked-up card's total, records the addition in the
// card's history and the ledger, and readies the window for the next card. A store out of reach
// may keep the addition to add later: the cashier is told so, and the total shown stays.
void AddPoints(Screen& screen, Counter& counter);

}  // namespace keppora
