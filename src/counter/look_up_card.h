#pragma once

#include "counter/counter.h"
#include "platform/screen.h"

namespace keppora {

// Brings the card in CardEntryBox up on screen: its history, number, name, phone and points.
// A card with no history yet gets a history file holding the placeholder remark. When the store
// is out of reach, the card as this counter last saw it is shown, marked as such: its total may
// have changed since.
void LookUpCard(Screen& screen, Counter& counter);

}  // namespace keppora
