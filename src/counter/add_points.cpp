#include "counter/add_points.h"

#include <string>

#include "counter/counter_messages.h"
#include "counter/points.h"
#include "counter/roles.h"
#include "platform/numbers.h"

namespace keppora {

void AddPoints(Screen& screen, Counter& counter) {
    const std::string points = screen.Text(role::kPointsToAddBox);
    if (points.empty()) {
        Refuse(screen, "貌似你什么也没填写哦~");
        return;
    }
    const std::optional<std::string> card = CardOnScreen(screen, counter, "卡号都没填，怎么加分！");
    if (!card) {
        return;
    }
    const ParsedInteger added = ToInteger(points);
    if (!added.whole()) {
        Refuse(screen, kNotWholePointsMessage);
        return;
    }
    const std::optional<std::int32_t> current = StoredTotal(screen, counter);
    if (!current) {
        return;
    }
    if (!TotalFits(screen, static_cast<double>(*current) + added.value)) {
        return;
    }
    const PointsEntry entry{
        EntryKind::Addition,   *card, counter.shown->total, points, {}, counter.clock(),
        counter.newChangeKey()};
    // One transaction: the total and both records are on disk before the cashier hears of it.
    const Result<Saved> saved = counter.store->AddPoints(entry);
    if (!ShowSaved(screen, counter, saved)) {
        return;
    }
    NoteLastEntry(counter, entry, added.value, *saved);
    if (!ReportRecordFailures(screen, "积分已经加上", saved->records)) {
        screen.MessageBox("添加积分成功！", MessageKind::Information, "成功");
    }

    screen.SetText(role::kPointsToAddBox, "");
    screen.SetFocus(role::kCardEntryBox);
    screen.SetText(role::kCardEntryBox, "");
    screen.AppendText(role::kCardEntryBox, kCardPrefix);
}

}  // namespace keppora
