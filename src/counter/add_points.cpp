#include "counter/add_points.h"

#include <string>

#include "counter/counter_messages.h"
#include "counter/points.h"
#include "counter/roles.h"
#include "platform/ascii.h"
#include "platform/numbers.h"

namespace keppora {
namespace {

// The points as typed, with the plus sign an addition reads with: "+50", "-30".
std::string SignedPoints(std::string_view typed) {
    const std::string_view points = TrimBlanks(typed);
    const bool signedAlready = points.starts_with('+') || points.starts_with('-');
    return (signedAlready ? "" : "+") + std::string(points);
}

}  // namespace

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
    // A card as last seen here has no known total: the addition applies to whatever total the
    // store holds (additions commute), and the store checks the range.
    std::optional<std::string> totalSeen;
    if (!counter.shown->lastSeen) {
        const std::optional<std::int32_t> current = StoredTotal(screen, counter);
        if (!current || !TotalFits(screen, static_cast<double>(*current) + added.value)) {
            return;
        }
        totalSeen = counter.shown->total;
    }
    const PointsEntry entry{EntryKind::Addition,   *card, totalSeen, points, {}, counter.clock(),
                            counter.newChangeKey()};
    // One transaction: the total and both records are on disk before the cashier hears of it.
    const Result<Saved> saved = counter.store->AddPoints(entry);
    if (saved.ok() && saved->kept) {
        // Kept to be added later: the total is not known, and the last entry of this run is
        // now one that cannot be taken back.
        counter.lastEntry.reset();
        screen.MessageBox("已记下 " + SignedPoints(points) + " 积分，连上数据库后自动加上。",
                          MessageKind::Information, "成功");
    } else {
        if (!ShowSaved(screen, counter, saved)) {
            return;
        }
        NoteLastEntry(counter, entry, added.value, *saved);
        if (!ReportRecordFailures(screen, "积分已经加上", saved->records)) {
            screen.MessageBox("添加积分成功！", MessageKind::Information, "成功");
        }
    }

    screen.SetText(role::kPointsToAddBox, "");
    screen.SetFocus(role::kCardEntryBox);
    screen.SetText(role::kCardEntryBox, "");
    screen.AppendText(role::kCardEntryBox, kCardPrefix);
}

}  // namespace keppora
