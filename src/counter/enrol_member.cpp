#include "counter/enrol_member.h"

#include <array>
#include <string>

#include "counter/counter_messages.h"
#include "platform/roles.h"
#include "platform/text.h"
#include "store/card_number.h"
#include "store/entries.h"
#include "store/history_file.h"
#include "store/member_file.h"

namespace keppora {
namespace {

struct Enrolment {
    std::string card, name, phone, openingPoints, remark;
};

// Refuses the enrolment when a box holds a character that GBK cannot store.
Status CheckStorable(const Enrolment& enrolment) {
    for (const std::string* text : {&enrolment.card, &enrolment.name, &enrolment.phone,
                                    &enrolment.openingPoints, &enrolment.remark}) {
        if (const GbkEncoding encoded = EncodeGbk(*text); !encoded.ok()) {
            return CannotStore(encoded);
        }
    }
    return Status::Ok();
}

Status WriteMember(const StorePaths& paths, const Enrolment& enrolment) {
    const std::array<std::pair<std::string_view, std::string_view>, 3> items = {{
        {kNameKey, enrolment.name},
        {kPhoneKey, enrolment.phone},
        {kPointsKey, enrolment.openingPoints},
    }};
    for (const auto& [key, value] : items) {
        if (Status written = WriteMemberItem(paths, enrolment.card, key, value); !written.ok()) {
            return written;
        }
    }
    return Status::Ok();
}

Status StartHistory(const StorePaths& paths, const Enrolment& enrolment) {
    if (Status created = CreateHistory(paths, enrolment.card, enrolment.remark); !created.ok()) {
        return created;
    }
    return AppendHistoryEntry(paths, enrolment.card, EnrolmentEntry(enrolment.openingPoints))
        .status;
}

}  // namespace

void EnrolMember(Screen& screen, const StorePaths& paths) {
    const Enrolment enrolment{
        screen.Text(role::kNewCardBox),   screen.Text(role::kNewNameBox),
        screen.Text(role::kNewPhoneBox),  screen.Text(role::kOpeningPointsBox),
        screen.Text(role::kNewRemarkBox),
    };
    if (enrolment.card.empty()) {
        Refuse(screen, "请输入卡号，没有卡号不能办理会员哦~");
        return;
    }
    if (enrolment.name.empty()) {
        Refuse(screen, "请输入姓名，姓名是用来确认卡的主人身份的~");
        return;
    }
    if (!CheckCardNumber(enrolment.card).ok()) {
        Refuse(screen, "卡号中有不能使用的字符~");
        return;
    }
    if (Status storable = CheckStorable(enrolment); !storable.ok()) {
        Refuse(screen, storable.reason());
        return;
    }
    if (!ReadMemberItem(paths, enrolment.card, kPointsKey).text.empty()) {
        Refuse(screen, "请核对会员卡号，发现重复！");
        return;
    }
    if (Status saved = WriteMember(paths, enrolment); !saved.ok()) {
        ReportSaveFailure(screen, saved);
        return;
    }
    // The member is enrolled once the items are saved; a failed history is reported after.
    const Status history = StartHistory(paths, enrolment);
    screen.MessageBox("添加会员成功！", kMessageOk, "成功");
    if (!history.ok()) {
        ReportSaveFailure(screen, history);
    }
}

}  // namespace keppora
