#include "counter/enrol_member.h"

#include <array>
#include <string>

#include "counter/back_up_first.h"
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

// Saves the member's items in one write, unless the card is taken; returns false, with the
// reason held in `tell`, otherwise.
bool SaveMember(Counter& counter, const Enrolment& enrolment, HeldMessages& tell) {
    Result<MemberFileWriter> writer = MemberFileWriter::Open(counter.paths);
    if (!writer.ok()) {
        tell.Refuse(writer.reason());
        return false;
    }
    if (writer->file().Find(enrolment.card).enrolled()) {
        tell.Refuse("请核对会员卡号，发现重复！");
        return false;
    }
    const std::array<MemberItem, 3> items = {{
        {kNameKey, enrolment.name},
        {kPhoneKey, enrolment.phone},
        {kPointsKey, enrolment.openingPoints},
    }};
    BackUpFirst(counter, tell);
    if (Status saved = writer->Save(enrolment.card, items); !saved.ok()) {
        tell.ReportSaveFailure(saved);
        return false;
    }
    return true;
}

// Starts the card's history with the remark and the enrolment entry. A history that holds
// more than a look-up's placeholder (years of entries, when a card's section was lost or
// restored from an older copy) is kept, and the two go at its end.
Status StartHistory(Counter& counter, const Enrolment& enrolment, const std::string& existing) {
    const std::string start = enrolment.remark + EnrolmentEntry(enrolment.openingPoints);
    if (existing.empty() || existing == kPlaceholderRemark) {
        return CreateHistory(counter.paths, enrolment.card, start + "\r\n");
    }
    return AppendHistoryEntry(counter.paths, enrolment.card, start).status();
}

}  // namespace

void EnrolMember(Screen& screen, Counter& counter) {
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
    if (Status usable = CheckCardNumber(enrolment.card); !usable.ok()) {
        Refuse(screen, usable.reason());
        return;
    }
    if (Status storable = CheckStorable(enrolment); !storable.ok()) {
        Refuse(screen, storable.reason());
        return;
    }
    const Result<std::string> existing = ReadHistory(counter.paths, enrolment.card);
    if (!existing.ok()) {
        Refuse(screen, "无法读取这张卡的备注：" + existing.reason());
        return;
    }
    HeldMessages tell;
    const bool saved = SaveMember(counter, enrolment, tell);
    tell.ShowOn(screen);
    if (!saved) {
        return;
    }
    const Status history = StartHistory(counter, enrolment, *existing);
    if (!ReportRecordFailures(screen, "会员已经添加", {&history})) {
        screen.MessageBox("添加会员成功！", kMessageOk, "成功");
    }
}

}  // namespace keppora
