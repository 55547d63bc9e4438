/*
 * Reads the enrolment boxes into one Enrolment and refuses a missing card, a missing name or
 * opening points that are not whole. It then hands the enrolment to the store and tells the
 * cashier of a failed backup, unsaved records or success.
 */
#include "counter/enrol_member.h"

#include <string>

#include "counter/counter_messages.h"
#include "counter/roles.h"
#include "platform/numbers.h"
#include "store/change_answers.h"

namespace keppora {

void EnrolMember(Screen& screen, Counter& counter) {
    const Enrolment enrolment{
        screen.Text(role::kNewCardBox),   screen.Text(role::kNewNameBox),
        screen.Text(role::kNewPhoneBox),  screen.Text(role::kOpeningPointsBox),
        screen.Text(role::kNewRemarkBox), counter.newChangeKey(),
    };
    if (enrolment.card.empty()) {
        Refuse(screen, "请输入卡号，没有卡号不能办理会员哦~");
        return;
    }
    if (enrolment.name.empty()) {
        Refuse(screen, "请输入姓名，姓名是用来确认卡的主人身份的~");
        return;
    }
    // A member with points that are no number could never be added to or redeemed from.
    if (!enrolment.openingPoints.empty() && !ToInteger(enrolment.openingPoints).whole()) {
        Refuse(screen, kNotWholeOpeningMessage);
        return;
    }
    // Only the store decides whether the card is already taken; that failure reaches the cashier
    // through ReportNotDone.
    const Result<Saved> saved = counter.store->Enrol(enrolment);
    if (!saved.ok()) {
        ReportNotDone(screen, saved.status());
        return;
    }
    ReportBackup(screen, counter, saved->backup);
    if (!ReportRecordFailures(screen, "会员已经添加", saved->records)) {
        screen.MessageBox("添加会员成功！", MessageKind::Information, "成功");
    }
}

}  // namespace keppora
