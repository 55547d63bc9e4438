#include "counter/undo_last_entry.h"

#include <string>

#include "counter/back_up_first.h"
#include "counter/counter_messages.h"
#include "counter/look_up_card.h"
#include "platform/numbers.h"
#include "platform/roles.h"
#include "store/entries.h"
#include "store/history_file.h"
#include "store/ledger_file.h"
#include "store/member_file.h"

namespace keppora {
namespace {

constexpr std::string_view kTitle = "撤销";

// The points as plain decimal text: "+50" or " 50" as typed would break the layout of the
// opposite entry. A negative addition reads "--30" there, as it read "+-30" when it was made.
std::string PointsText(const LastEntry& entry) {
    return ToText(static_cast<double>(entry.points));
}

// "撤销 8880123 张三 刚才的 +100 积分吗？"
std::string Question(const LastEntry& entry) {
    std::string question = "撤销 " + entry.card + " ";
    if (!entry.name.empty()) {
        question += entry.name + " ";
    }
    question += "刚才的 ";
    question += entry.kind == EntryKind::Addition ? "+" : "-";
    return question + PointsText(entry) + " 积分吗？";
}

// Puts the points back, when they are still what the entry left; returns false, with the
// reason held in `tell`, otherwise.
bool RestorePoints(Counter& counter, const LastEntry& entry, HeldMessages& tell) {
    Result<MemberFileWriter> writer = MemberFileWriter::Open(counter.paths);
    if (!writer.ok()) {
        tell.Refuse(writer.reason());
        return false;
    }
    if (writer->file().Find(entry.card).points != entry.totalAfter) {
        tell.Refuse("这张卡的积分已经变过，不能撤销。");
        return false;
    }
    BackUpFirst(counter, tell);
    const MemberItem points{kPointsKey, entry.totalBefore};
    if (Status saved = writer->Save(entry.card, {&points, 1}); !saved.ok()) {
        tell.ReportSaveFailure(saved);
        return false;
    }
    return true;
}

}  // namespace

void UndoLastEntry(Screen& screen, Counter& counter) {
    if (!counter.lastEntry) {
        screen.MessageBox("没有可以撤销的操作。", kMessageOk, kTitle);
        return;
    }
    const LastEntry entry = *counter.lastEntry;
    if (!screen.Ask(Question(entry), kTitle)) {
        return;
    }
    HeldMessages tell;
    const bool restored = RestorePoints(counter, entry, tell);
    tell.ShowOn(screen);
    if (!restored) {
        return;
    }
    counter.lastEntry.reset();  // once only

    const std::string stamp = screen.Text(role::kClockLabel);
    Status history = Status::Ok();
    Status ledger = Status::Ok();
    if (entry.kind == EntryKind::Addition) {
        history = AppendHistoryEntry(counter.paths, entry.card,
                                     TakenBackAdditionEntry(PointsText(entry), stamp))
                      .status();
        ledger = AppendLedgerEntry(counter.paths,
                                   LedgerEntry(ToText(-static_cast<double>(entry.points)), stamp))
                     .status();
    } else {
        history = AppendHistoryEntry(counter.paths, entry.card,
                                     TakenBackRedemptionEntry(PointsText(entry), stamp))
                      .status();
    }

    // The card is shown as it now stands, its new history entry included.
    screen.SetText(role::kCardEntryBox, entry.card);
    LookUpCard(screen, counter);
    if (!ReportRecordFailures(screen, "积分已经撤销", {&history, &ledger})) {
        screen.MessageBox("撤销成功！", kMessageOk, "成功");
    }
}

}  // namespace keppora
