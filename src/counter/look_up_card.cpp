#include "counter/look_up_card.h"

#include <string>

#include "counter/counter_messages.h"
#include "counter/roles.h"

namespace keppora {

void LookUpCard(Screen& screen, Counter& counter) {
    const std::string card = screen.Text(role::kCardEntryBox);
    if (card.empty() || card == kCardPrefix) {
        // Even a refused look-up clears the last card's history.
        const Result<std::string> history = counter.store->ReadHistory(card);
        screen.SetText(role::kHistoryBox, history.ok() ? *history : std::string());
        Refuse(screen, "请输入卡号，没有卡号不能办理会员哦~");
        return;
    }
    const Result<CardRecord> found = counter.store->LookUp(card);
    if (!found.ok()) {
        // A card number that cannot be used clears the last card's history; a store that cannot
        // be read changes nothing on screen.
        if (found.kind() == Failure::Refused) {
            screen.SetText(role::kHistoryBox, "");
        }
        Refuse(screen, found.reason());
        return;
    }
    const Member& member = found->member;
    screen.SetText(role::kHistoryBox, found->history);
    screen.SetText(role::kCardBox, card);
    screen.SetText(role::kNameBox, member.name);
    screen.SetText(role::kPhoneBox, member.phone);
    screen.SetText(role::kPointsBanner, member.points);
    screen.SetText(role::kCurrentPointsBox, member.points);
    counter.shown = ShownCard{card, member.name, member.points};

    if (!found->historyRead.ok()) {
        Refuse(screen, "无法读取这张卡的备注：" + found->historyRead.reason());
    }
    ReportBackup(screen, counter, found->backup);
    if (!found->historyStarted.ok()) {
        Refuse(screen, "保存失败：" + found->historyStarted.reason());
    }
}

}  // namespace keppora
