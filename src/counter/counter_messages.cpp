/*
 * Turns failures into modal error messages: ReportNotDone picks its text by failure kind,
 * ReportBackup tells of a failed backup once per day, and ReportRecordFailures tells of records
 * left unsaved.
 */
#include "counter/counter_messages.h"

#include <string>

namespace keppora {

void Refuse(Screen& screen, std::string_view message) {
    screen.MessageBox(message, MessageKind::Error, kErrorTitle);
}

void ReportNotDone(Screen& screen, const Status& failure, std::string_view changedMessage) {
    // Kinds with a fixed meaning get a fixed text; any other kind shows the store's reason as it
    // stands.
    switch (failure.kind()) {
        case Failure::ChangedSince:
            Refuse(screen, changedMessage);
            return;
        case Failure::Taken:
            Refuse(screen, "请核对会员卡号，发现重复！");
            return;
        case Failure::NotSaved:
            Refuse(screen, "保存失败：" + failure.reason());
            return;
        default:
            Refuse(screen, failure.reason());
            return;
    }
}

void ReportBackup(Screen& screen, Counter& counter, const Status& backup) {
    if (backup.ok()) {
        return;
    }
    const DateTime now = counter.clock();
    // Midnight's text is the day key, so every failure on one date compares equal and only the
    // first is shown; BackUpFirst writes the same field.
    const std::string today = ToText(DateTime{now.year, now.month, now.day, 0, 0, 0});
    if (counter.backupFailureToldOn != today) {
        counter.backupFailureToldOn = today;
        Refuse(screen, "备份失败：" + backup.reason());
    }
}

bool ReportRecordFailures(Screen& screen, std::string_view done, const Status& records) {
    if (records.ok()) {
        return false;
    }
    Refuse(screen, std::string(done) + "，但记录没有保存：" + records.reason());
    return true;
}

}  // namespace keppora
