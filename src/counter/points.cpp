/*
 * Checks shared by adding and redeeming. CardOnScreen confirms the shown card, StoredTotal its
 * unedited total and TotalFits the new total's range; ShowSaved then displays the stored result
 * and NoteLastEntry keeps it for taking back. CardOnScreen must pass first, since the others read
 * counter.shown without checking it.
 */
#include "counter/points.h"

#include <limits>

#include "counter/counter_messages.h"
#include "counter/roles.h"
#include "platform/numbers.h"

namespace keppora {

std::optional<std::string> CardOnScreen(Screen& screen, const Counter& counter,
                                        std::string_view noCardMessage) {
    std::string card = screen.Text(role::kCardEntryBox);
    if (card.empty() || card == kCardPrefix) {
        Refuse(screen, noCardMessage);
        return std::nullopt;
    }
    if (!counter.shown || card != counter.shown->card) {
        Refuse(screen, kLookUpFirstMessage);
        return std::nullopt;
    }
    return card;
}

std::optional<std::int32_t> StoredTotal(Screen& screen, const Counter& counter) {
    const std::string& stored = counter.shown->total;
    // Compared as text: a box the cashier changed, say from 120 to 200, is refused rather than
    // used.
    if (screen.Text(role::kCurrentPointsBox) != stored) {
        Refuse(screen, kEditedTotalMessage);
        return std::nullopt;
    }
    if (stored.empty()) {
        return 0;
    }
    const ParsedInteger total = ToInteger(stored);
    if (!total.whole()) {
        Refuse(screen, kNotWholeTotalMessage);
        return std::nullopt;
    }
    return total.value;
}

bool TotalFits(Screen& screen, double total) {
    // A double holds any int32 sum exactly, so INT32_MAX plus 1 is seen as too large instead of
    // wrapping.
    if (total < std::numeric_limits<std::int32_t>::min() ||
        total > std::numeric_limits<std::int32_t>::max()) {
        Refuse(screen, kOutOfRangeMessage);
        return false;
    }
    return true;
}

bool ShowSaved(Screen& screen, Counter& counter, const Result<Saved>& saved) {
    if (!saved.ok()) {
        ReportNotDone(screen, saved.status());
        return false;
    }
    screen.SetText(role::kPointsBanner, saved->total);
    screen.SetText(role::kCurrentPointsBox, saved->total);
    // The next StoredTotal compares the box against this stored total.
    counter.shown->total = saved->total;
    ReportBackup(screen, counter, saved->backup);
    return true;
}

void NoteLastEntry(Counter& counter, const PointsEntry& entry, std::int32_t points,
                   const Saved& saved) {
    counter.lastEntry =
        LastEntry{entry.kind, entry.card, counter.shown->name, points, entry.key, saved.total};
}

}  // namespace keppora
