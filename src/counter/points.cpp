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
    Result<MemberFileWriter> writer = MemberFileWriter::Open(counter.paths);
    if (!writer.ok()) {
        ReportUnreadableMemberFile(screen, writer.status());
        return std::nullopt;
    }
    StoredTotal stored{writer->file().Find(card).points, {}};
    if (stored.before != screen.Text(role::kPointsBanner)) {
        Refuse(screen, kPointsChangedMessage);
        return std::nullopt;
    }
    BackUpFirst(screen, counter);
    const MemberItem points{kPointsKey, total};
    if (Status saved = writer->Save(card, {&points, 1}); !saved.ok()) {
        ReportSaveFailure(screen, saved);
        return std::nullopt;
    }
    stored.after = writer->file().Find(card).points;
    screen.SetText(role::kPointsBanner, stored.after);
    screen.SetText(role::kCurrentPointsBox, stored.after);
    return stored;
}

void NoteLastEntry(Screen& screen, Counter& counter, EntryKind kind, std::string_view card,
                   std::string_view pointsText, std::int32_t points, const StoredTotal& total) {
    counter.lastEntry = LastEntry{kind,
                                  std::string(card),
                                  screen.Text(role::kNameBox),
                                  std::string(pointsText),
                                  points,
                                  total.before,
                                  total.after};
}

}  // namespace keppora
