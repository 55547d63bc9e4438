#pragma once

#include "counter/counter.h"
#include "platform/screen.h"

namespace keppora {

// Takes back the last addition or redemption of this run, once, after asking: the card's
// points go back to what they were, the history gets the opposite entry and, for an
// addition, the ledger its points as a negative number. Refused, writing nothing, when the
// card's points have changed since. The card is then shown as a look-up shows it.
void UndoLastEntry(Screen& screen, Counter& counter);

}  // namespace keppora
