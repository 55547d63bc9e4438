#include "counter/add_points.h"

#include <string>

#include "counter/counter_messages.h"
#include "counter/points.h"
#include "platform/numbers.h"
#include "platform/roles.h"
#include "store/entries.h"
#include "store/history_file.h"
#include "store/ledger_file.h"

namespace keppora {

void AddPoints(Screen& screen, Counter& counter) {
    const std::string points = screen.Text(role::kPointsToAddBox);
    if (points.empty()) {
        Refuse(screen, "貌似你什么也没填写哦~");
        return;
    }
    const std::optional<std::string> card = CardOnScreen(screen, "卡号都没填，怎么加分！");
    if (!card) {
        return;
    }
    const ParsedInteger added = ToInteger(points);
    if (!added.whole()) {
        Refuse(screen, "积分只能填写整数哦~");
        return;
    }
    const std::optional<std::int32_t> current = CurrentTotal(screen);
    if (!current) {
        return;
    }
    const std::optional<std::string> total =
        TotalText(screen, static_cast<double>(*current) + added.value);
    if (!total) {
        return;
    }
    const std::optional<StoredTotal> stored = StoreTotal(screen, counter, *card, *total);
    if (!stored) {
        return;
    }
    NoteLastEntry(screen, counter, EntryKind::Addition, *card, added.value, *stored);

    // Both records are on disk before the cashier hears of the sale, so a crash while the
    // message is open loses nothing. One message then tells the whole outcome.
    const std::string stamp = screen.Text(role::kClockLabel);
    const Status history =
        AppendHistoryEntry(counter.paths, *card, AddPointsEntry(points, stamp)).status();
    const Status ledger = AppendLedgerEntry(counter.paths, LedgerEntry(points, stamp)).status();
    if (!ReportRecordFailures(screen, "积分已经加上", {&history, &ledger})) {
        screen.MessageBox("添加积分成功！", kMessageOk, "成功");
    }

    screen.SetText(role::kPointsToAddBox, "");
    screen.SetFocus(role::kCardEntryBox);
    screen.SetText(role::kCardEntryBox, "");
    screen.AppendText(role::kCardEntryBox, kCardPrefix);
}

}  // namespace keppora
