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

void AddPoints(Screen& screen, const StorePaths& paths) {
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
    // A current total that is no number counts as 0.
    const ParsedInteger current = ToInteger(screen.Text(role::kCurrentPointsBox));
    const std::optional<std::string> total =
        TotalText(screen, static_cast<double>(current.value) + added.value);
    if (!total || !StoreTotal(screen, paths, *card, *total)) {
        return;
    }

    screen.MessageBox("添加积分成功！", kMessageOk, "成功");

    // The balance is saved; a failed record is reported, after the success, but stops nothing.
    const Append history =
        AppendHistoryEntry(paths, *card, AddPointsEntry(points, screen.Text(role::kClockLabel)));
    if (!history.status.ok()) {
        ReportSaveFailure(screen, history.status);
    }
    const Append ledger =
        AppendLedgerEntry(paths, LedgerEntry(points, screen.Text(role::kClockLabel)));
    if (!ledger.status.ok()) {
        ReportSaveFailure(screen, ledger.status);
    }

    screen.SetText(role::kPointsToAddBox, "");
    screen.SetFocus(role::kCardEntryBox);
    screen.SetText(role::kCardEntryBox, "");
    screen.AppendText(role::kCardEntryBox, kCardPrefix);
}

}  // namespace keppora
