#include "counter/look_up_card.h"

#include <string>

#include "counter/back_up_first.h"
#include "counter/counter_messages.h"
#include "platform/roles.h"
#include "store/card_number.h"
#include "store/entries.h"
#include "store/history_file.h"
#include "store/member_file.h"

namespace keppora {

void LookUpCard(Screen& screen, Counter& counter) {
    const std::string card = screen.Text(role::kCardEntryBox);

    // Read once, before anything changes on screen: an unreadable member file shows nothing.
    const Result<MemberFile> members = ReadMemberFile(counter.paths);
    if (!members.ok()) {
        ReportUnreadableMemberFile(screen, members.status());
        return;
    }

    // The history is shown before any test, so even a refused look-up clears the old one.
    const Result<std::string> history = ReadHistory(counter.paths, card);
    screen.SetText(role::kHistoryBox, history.ok() ? *history : std::string());

    if (card.empty() || card == kCardPrefix) {
        Refuse(screen, "请输入卡号，没有卡号不能办理会员哦~");
        return;
    }
    if (Status usable = CheckCardNumber(card); !usable.ok()) {
        Refuse(screen, usable.reason());
        return;
    }

    const Member member = members->Find(card);
    screen.SetText(role::kCardBox, card);
    screen.SetText(role::kNameBox, member.name);
    screen.SetText(role::kPhoneBox, member.phone);
    screen.SetText(role::kPointsBanner, member.points);
    screen.SetText(role::kCurrentPointsBox, member.points);

    if (!history.ok()) {
        // Never replace a history we could not read: it may hold years of entries.
        screen.MessageBox("无法读取这张卡的备注：" + history.reason(), kMessageOk, kErrorTitle);
    } else if (history->empty()) {
        // Shown from the card's next look-up on.
        HeldMessages tell;
        BackUpFirst(counter, tell);
        if (Status created = CreateHistory(counter.paths, card, kPlaceholderRemark);
            !created.ok()) {
            tell.ReportSaveFailure(created);
        }
        tell.ShowOn(screen);
    }
}

}  // namespace keppora
