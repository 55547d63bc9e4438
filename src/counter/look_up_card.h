#pragma once

#include "platform/screen.h"
#include "store/store_paths.h"

namespace keppora {

// Brings the card in CardEntryBox up on screen: its history, number, name, phone and points.
// A card with no history yet gets a history file holding the placeholder remark.
void LookUpCard(Screen& screen, const StorePaths& paths);

}  // namespace keppora
