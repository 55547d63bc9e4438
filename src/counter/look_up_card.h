#pragma once

#include "counter/counter.h"
#include "platform/screen.h"

namespace keppora {

// Brings the card in CardEntryBox up on screen: its history, number, name, phone and points.
// A card with no history yet gets a history file holding the placeholder remark.
void LookUpCard(Screen& screen, Counter& counter);

}  // namespace keppora
