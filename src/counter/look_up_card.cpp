#include "counter/look_up_card.h"

#include <string>

#include "counter/counter_messages.h"
#include "platform/roles.h"
#include "store/entries.h"
#include "store/history_file.h"
#include "store/member_file.h"

namespace keppora {

void LookUpCard(Screen& screen, const StorePaths& paths) {
    const std::string card = screen.Text(role::kCardEntryBox);

    // The history is shown before any test, so even a refused look-up clears the old one.
    const History history = ReadHistory(paths, card);
    screen.SetText(role::kHistoryBox, history.text);

    if (card.empty() || card == kCardPrefix) {
        Refuse(screen, "请输入卡号，没有卡号不能办理会员哦~");
        return;
    }

    screen.SetText(role::kCardBox, card);
    screen.SetText(role::kNameBox, ReadMemberItem(paths, card, kNameKey).text);
    screen.SetText(role::kPhoneBox, ReadMemberItem(paths, card, kPhoneKey).text);
    screen.SetText(role::kPointsBanner, ReadMemberItem(paths, card, kPointsKey).text);
    screen.SetText(role::kCurrentPointsBox, ReadMemberItem(paths, card, kPointsKey).text);

    switch (history.state) {
        case HistoryState::Read:
            break;
        case HistoryState::MissingOrEmpty:
            // Shown from the card's next look-up on.
            if (Status created = CreateHistory(paths, card, kPlaceholderRemark); !created.ok()) {
                ReportSaveFailure(screen, created);
            }
            break;
        case HistoryState::Unreadable:
            // Never replace a history we could not read: it may hold years of entries.
            screen.MessageBox("无法读取这张卡的备注：" + history.status.reason(), kMessageOk,
                              kErrorTitle);
            break;
    }
}

}  // namespace keppora
