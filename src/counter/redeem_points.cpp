#include "counter/redeem_points.h"

#include <string>

#include "counter/counter_messages.h"
#include "counter/points.h"
#include "platform/numbers.h"
#include "platform/roles.h"
#include "platform/text.h"
#include "store/entries.h"
#include "store/history_file.h"

namespace keppora {

void RedeemPoints(Screen& screen, Counter& counter) {
    const std::optional<std::string> card = CardOnScreen(screen, "卡号都没填，怎么兑换！");
    if (!card) {
        return;
    }
    const std::string required = screen.Text(role::kRequiredPointsBox);
    const ParsedInteger cost = ToInteger(required);
    if (!cost.whole() || cost.value < 0) {
        Refuse(screen, "请填写兑换需要的积分（整数）~");
        return;
    }
    const std::string item = screen.Text(role::kItemBox);
    if (item.empty()) {
        Refuse(screen, "请填写兑换物品~");
        return;
    }
    if (const GbkEncoding encoded = EncodeGbk(item); !encoded.ok()) {
        Refuse(screen, CannotStore(encoded).reason());
        return;
    }
    const std::optional<std::int32_t> current = CurrentTotal(screen);
    if (!current) {
        return;
    }
    if (*current < cost.value) {
        Refuse(screen, "您的积分还不够哦~");
        return;
    }
    const std::optional<std::string> total =
        TotalText(screen, static_cast<double>(*current) - cost.value);
    if (!total) {
        return;
    }
    const std::optional<StoredTotal> stored = StoreTotal(screen, counter, *card, *total);
    if (!stored) {
        return;
    }
    NoteLastEntry(screen, counter, EntryKind::Redemption, *card, cost.value, *stored);

    const Status history =
        AppendHistoryEntry(counter.paths, *card,
                           RedemptionEntry(required, item, screen.Text(role::kClockLabel)))
            .status();
    if (!ReportRecordFailures(screen, "积分已经兑换", {&history})) {
        screen.MessageBox("恭喜你兑换成功", kMessageOk, "恭喜");
    }
}

}  // namespace keppora
