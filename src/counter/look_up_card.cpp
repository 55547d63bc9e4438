#include "counter/look_up_card.h"

#include <string>

#include "counter/counter_messages.h"
#include "counter/roles.h"
#include "platform/clock.h"

namespace keppora {
namespace {

// The store was out of reach: the card as this counter last saw it, told as such in the
// history box, whose own text is not kept here.
std::string LastSeenNote(const CardRecord& found) {
    const Member& member = found.member;
    const std::string adding = "现在加的积分先记在本机，连上数据库后自动加上。";
    if (!member.enrolled() && member.phone.empty()) {
        return "连不上数据库，本机也没有这张卡的记录，不知道它的姓名和积分。" + adding;
    }
    return "连不上数据库。这是本机在 " + ToText(*found.lastSeen) +
           " 看到的这张卡，积分可能已经变了。" + adding;
}

// A total last seen is marked, so that no one takes it for the total now, and no whole number
// a redemption could start from.
std::string LastSeenTotal(const std::string& points) {
    return points.empty() ? points : points + "?";
}

}  // namespace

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
    const std::string total = found->lastSeen ? LastSeenTotal(member.points) : member.points;
    screen.SetText(role::kHistoryBox, found->lastSeen ? LastSeenNote(*found) : found->history);
    screen.SetText(role::kCardBox, card);
    screen.SetText(role::kNameBox, member.name);
    screen.SetText(role::kPhoneBox, member.phone);
    screen.SetText(role::kPointsBanner, total);
    screen.SetText(role::kCurrentPointsBox, total);
    counter.shown = ShownCard{card, member.name, total, found->lastSeen};

    if (!found->historyRead.ok()) {
        Refuse(screen, "无法读取这张卡的备注：" + found->historyRead.reason());
    }
    ReportBackup(screen, counter, found->backup);
    if (!found->historyStarted.ok()) {
        Refuse(screen, "保存失败：" + found->historyStarted.reason());
    }
}

}  // namespace keppora
