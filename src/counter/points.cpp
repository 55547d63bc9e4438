#include "counter/points.h"

#include <limits>

#include "counter/back_up_first.h"
#include "counter/counter_messages.h"
#include "platform/numbers.h"
#include "platform/roles.h"
#include "store/member_file.h"

namespace keppora {

std::optional<std::string> CardOnScreen(Screen& screen, std::string_view noCardMessage) {
    std::string card = screen.Text(role::kCardEntryBox);
    if (card.empty() || card == kCardPrefix) {
        Refuse(screen, noCardMessage);
        return std::nullopt;
    }
    if (card != screen.Text(role::kCardBox)) {
        Refuse(screen, kLookUpFirstMessage);
        return std::nullopt;
    }
    return card;
}

std::optional<std::int32_t> CurrentTotal(Screen& screen) {
    const std::string shown = screen.Text(role::kCurrentPointsBox);
    if (shown.empty()) {
        return 0;
    }
    const ParsedInteger total = ToInteger(shown);
    if (!total.whole()) {
        Refuse(screen, kNotWholeTotalMessage);
        return std::nullopt;
    }
    return total.value;
}

std::optional<std::string> TotalText(Screen& screen, double total) {
    if (total < std::numeric_limits<std::int32_t>::min() ||
        total > std::numeric_limits<std::int32_t>::max()) {
        Refuse(screen, kOutOfRangeMessage);
        return std::nullopt;
    }
    return ToText(total);
}

std::optional<StoredTotal> StoreTotal(Screen& screen, Counter& counter, std::string_view card,
                                      std::string_view total) {
    HeldMessages tell;
    const std::optional<StoredTotal> stored = [&]() -> std::optional<StoredTotal> {
        Result<MemberFileWriter> writer = MemberFileWriter::Open(counter.paths);
        if (!writer.ok()) {
            tell.Refuse(writer.reason());
            return std::nullopt;
        }
        StoredTotal points{writer->file().Find(card).points, {}};
        if (points.before != screen.Text(role::kPointsBanner)) {
            tell.Refuse(kPointsChangedMessage);
            return std::nullopt;
        }
        BackUpFirst(counter, tell);
        const MemberItem item{kPointsKey, total};
        if (Status saved = writer->Save(card, {&item, 1}); !saved.ok()) {
            tell.ReportSaveFailure(saved);
            return std::nullopt;
        }
        points.after = writer->file().Find(card).points;
        return points;
    }();  // the member file is let go here, before any message
    if (stored) {
        screen.SetText(role::kPointsBanner, stored->after);
        screen.SetText(role::kCurrentPointsBox, stored->after);
    }
    tell.ShowOn(screen);
    return stored;
}

void NoteLastEntry(Screen& screen, Counter& counter, EntryKind kind, std::string_view card,
                   std::int32_t points, const StoredTotal& total) {
    counter.lastEntry = LastEntry{kind,   std::string(card), screen.Text(role::kNameBox),
                                  points, total.before,      total.after};
}

}  // namespace keppora
