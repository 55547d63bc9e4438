#include "counter/counter_messages.h"

#include <string>

namespace keppora {

void Refuse(Screen& screen, std::string_view message) {
    screen.MessageBox(message, kMessageOk, kErrorTitle);
}

void ReportUnreadableMemberFile(Screen& screen, const Status& status) {
    screen.MessageBox("无法读取会员文件：" + status.reason(), kMessageOk, kErrorTitle);
}

void ReportSaveFailure(Screen& screen, const Status& status) {
    screen.MessageBox("保存失败：" + status.reason(), kMessageOk, kErrorTitle);
}

bool ReportRecordFailures(Screen& screen, std::string_view done,
                          std::initializer_list<const Status*> records) {
    std::string reasons;
    for (const Status* record : records) {
        if (!record->ok()) {
            reasons += (reasons.empty() ? "" : "；") + record->reason();
        }
    }
    if (reasons.empty()) {
        return false;
    }
    screen.MessageBox(std::string(done) + "，但记录没有保存：" + reasons, kMessageOk, kErrorTitle);
    return true;
}

}  // namespace keppora
