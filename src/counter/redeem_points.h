#pragma once

#include "counter/counter.h"
#include "platform/screen.h"

namespace keppora {

// Takes RequiredPointsBox's points off the looked-up card's total for the item in ItemBox,
// when the total covers them, and records the redemption in the card's history. Refused for a
// card shown as last seen, whose total now is not known.
void RedeemPoints(Screen& screen, Counter& counter);

}  // namespace keppora
