#pragma once

// What the counter keeps from one event to the next: the store it speaks to, the card the last
// look-up put on screen, and the last entry, which the cashier may take back once.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/change_key.h"
#include "platform/clock.h"
#include "store/store.h"

namespace keppora {

// The card on screen, as the store reported it at the look-up and after each change.
struct ShownCard {
    std::string card;
    std::string name;
    std::string total;  // 积分 as stored
    // Set when the look-up found the store out of reach: the card as this counter last saw it
    // then. Its total now is not known, so nothing is computed from it.
    std::optional<DateTime> lastSeen;
};

// The last addition or redemption of this run.
struct LastEntry {
    EntryKind kind = EntryKind::Addition;
    std::string card;
    std::string name;         // as the window showed it, for the question
    std::int32_t points = 0;  // the added or the redeemed points
    std::string key;          // the entry's, which taking it back names
    std::string totalAfter;   // 积分 as the entry stored it
};

struct Counter {
    explicit Counter(Store& theStore) : store(&theStore) {}

    Store* store;
    std::function<DateTime()> clock = CurrentTime;  // the time stamp of every entry
    std::function<std::string()> newChangeKey = NewChangeKey;
    std::optional<ShownCard> shown;
    std::optional<LastEntry> lastEntry;
    std::string backupFailureToldOn;  // the day a failed backup was last told, told once a day
};

}  // namespace keppora
