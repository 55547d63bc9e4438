#pragma once

// What every counter operation shares: the card prefix and the ways it reports to the cashier.

#include <string_view>

#include "counter/counter.h"
#include "platform/screen.h"
#include "platform/status.h"

namespace keppora {

// CardEntryBox's initial content; on its own it means no card was entered.
inline constexpr std::string_view kCardPrefix = "8880";

// The title of every message that refuses input or tells of a failure.
inline constexpr std::string_view kErrorTitle = "错误";

inline constexpr std::string_view kPointsChangedMessage =
    "这张卡的积分刚刚变过，请重新查询后再操作。";

// Refuses the cashier's input: a modal error message, titled "错误".
void Refuse(Screen& screen, std::string_view message);

// Tells the cashier why the store did not make a change; nothing was changed. `changedMessage`
// is what a total changed since means to this operation.
void ReportNotDone(Screen& screen, const Status& failure,
                   std::string_view changedMessage = kPointsChangedMessage);

// Tells of a failed daily backup, once a day; the operation goes on, since a missing backup
// must not stop the counter.
void ReportBackup(Screen& screen, Counter& counter, const Status& backup);

// Tells the cashier, in one message, that the change went through (`done`) while one or more
// of its records (history, ledger) could not be saved. Returns false when every record was
// saved and nothing was shown.
bool ReportRecordFailures(Screen& screen, std::string_view done, const Status& records);

}  // namespace keppora
