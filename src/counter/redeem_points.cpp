/*
 * Redeems only after every check has passed in this order: a card on screen, a known total, a
 * whole non-negative cost, an item, enough points and a total in range. Only then is the store
 * asked, and ShowSaved and NoteLastEntry put its answer on screen and keep it for taking back.
 */
#include "counter/redeem_points.h"

#include <string>

#include "counter/counter_messages.h"
#include "counter/points.h"
#include "counter/roles.h"
#include "platform/numbers.h"

namespace keppora {

void RedeemPoints(Screen& screen, Counter& counter) {
    const std::optional<std::string> card = CardOnScreen(screen, counter, "卡号都没填，怎么兑换！");
    if (!card) {
        return;
    }
    if (counter.shown->lastSeen) {
        Refuse(screen, kLastSeenRedemptionMessage);
        return;
    }
    const std::string required = screen.Text(role::kRequiredPointsBox);
    const ParsedInteger cost = ToInteger(required);
    // Zero passes; a negative cost would add points, so it is refused.
    if (!cost.whole() || cost.value < 0) {
        Refuse(screen, kNotWholeCostMessage);
        return;
    }
    const std::string item = screen.Text(role::kItemBox);
    if (item.empty()) {
        Refuse(screen, "请填写兑换物品~");
        return;
    }
    const std::optional<std::int32_t> current = StoredTotal(screen, counter);
    if (!current) {
        return;
    }
    // A total of 50 against a cost of 80 is refused here, before the store is asked.
    if (*current < cost.value) {
        Refuse(screen, kShortMessage);
        return;
    }
    if (!TotalFits(screen, static_cast<double>(*current) - cost.value)) {
        return;
    }
    const PointsEntry entry{
        EntryKind::Redemption, *card, counter.shown->total, required, item, counter.clock(),
        counter.newChangeKey()};
    const Result<Saved> saved = counter.store->RedeemPoints(entry);
    if (!ShowSaved(screen, counter, saved)) {
        return;
    }
    NoteLastEntry(counter, entry, cost.value, *saved);
    if (!ReportRecordFailures(screen, "积分已经兑换", saved->records)) {
        screen.MessageBox("恭喜你兑换成功", MessageKind::Information, "恭喜");
    }
}

}  // namespace keppora
