#pragma once

#include "platform/screen.h"
#include "store/store_paths.h"

namespace keppora {

// Takes RequiredPointsBox's points off the looked-up card's total for the item in ItemBox,
// when the total covers them, and records the redemption in the card's history.
void RedeemPoints(Screen& screen, const StorePaths& paths);

}  // namespace keppora
