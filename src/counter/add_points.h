#pragma once

#include "platform/screen.h"
#include "store/store_paths.h"

namespace keppora {

// Adds PointsToAddBox's points to the looked-up card's total, records the addition in the
// card's history and the ledger, and readies the window for the next card.
void AddPoints(Screen& screen, const StorePaths& paths);

}  // namespace keppora
