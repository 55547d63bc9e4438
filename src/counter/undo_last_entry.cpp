/*
 * Builds a confirmation question from a copy of the counter's last entry and, if the clerk agrees,
 * asks the store to take it back. On success it clears the entry so it can be undone only once,
 * reports the backup, shows the card again through LookUpCard and reports failed records. Without
 * a last entry, a refusal or a failure, nothing is cleared.
 */
#include "counter/undo_last_entry.h"

#include <string>

#include "counter/counter_messages.h"
#include "counter/look_up_card.h"
#include "counter/roles.h"
#include "store/change_checks.h"

namespace keppora {
namespace {

constexpr std::string_view kTitle = "撤销";

// "撤销 8880123 张三 刚才的 +100 积分吗？"
std::string Question(const LastEntry& entry) {
    // With card 8880123, no name and an addition of 100 this gives "撤销 8880123 刚才的 +100 积分吗？"; the
    // name and its space are added only when there is one.
    std::string question = "撤销 " + entry.card + " ";
    if (!entry.name.empty()) {
        question += entry.name + " ";
    }
    question += "刚才的 ";
    question += entry.kind == EntryKind::Addition ? "+" : "-";
    return question + PlainPoints(entry.points) + " 积分吗？";
}

}  // namespace

void UndoLastEntry(Screen& screen, Counter& counter) {
    if (!counter.lastEntry) {
        screen.MessageBox("没有可以撤销的操作。", MessageKind::Information, kTitle);
        return;
    }
    // A copy, because lastEntry is reset before the card number is used further down.
    const LastEntry entry = *counter.lastEntry;
    if (!screen.Ask(Question(entry), kTitle)) {
        return;
    }
    const Result<Saved> saved = counter.store->TakeBack(
        {entry.card, entry.key, entry.totalAfter, counter.clock(), counter.newChangeKey()});
    if (!saved.ok()) {
        ReportNotDone(screen, saved.status(), "这张卡的积分已经变过，不能撤销。");
        return;
    }
    // Reset only after the store succeeded, so a refused or failed take-back leaves the entry to
    // be tried again.
    counter.lastEntry.reset();  // once only
    ReportBackup(screen, counter, saved->backup);

    // The card is shown as it now stands, its new history entry included.
    screen.SetText(role::kCardEntryBox, entry.card);
    LookUpCard(screen, counter);
    // The success box is shown only when ReportRecordFailures returns false.
    if (!ReportRecordFailures(screen, "积分已经撤销", saved->records)) {
        screen.MessageBox("撤销成功！", MessageKind::Information, "成功");
    }
}

}  // namespace keppora
