#pragma once

// What the counter keeps from one event to the next, beside what the window's controls show.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "store/daily_backup.h"
#include "store/store_paths.h"

namespace keppora {

enum class EntryKind { Addition, Redemption };

// The last addition or redemption of this run, which the cashier may take back once.
struct LastEntry {
    EntryKind kind = EntryKind::Addition;
    std::string card;
    std::string name;         // as the window showed it, for the question
    std::int32_t points = 0;  // the added or the redeemed points
    std::string totalBefore;  // 积分 as stored before the entry
    std::string totalAfter;   // 积分 as the entry stored it
};

struct Counter {
    Counter() = default;
    explicit Counter(StorePaths storePaths) : paths(std::move(storePaths)) {}

    StorePaths paths;
    std::function<DateTime()> clock = CurrentTime;  // tells the day of the daily backup
    DailyBackup backup;
    std::string backupFailureToldOn;  // the day a failed backup was last told, told once a day
    std::optional<LastEntry> lastEntry;
};

}  // namespace keppora
