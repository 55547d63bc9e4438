#include "counter/counter_messages.h"

#include <string>

namespace keppora {

void Refuse(Screen& screen, std::string_view message) {
    screen.MessageBox(message, kMessageOk, kErrorTitle);
}

void ReportUnreadableMemberFile(Screen& screen, const Status& status) {
    HeldMessages message;
    message.ReportUnreadableMemberFile(status);
    message.ShowOn(screen);
}

void ReportSaveFailure(Screen& screen, const Status& status) {
    HeldMessages message;
    message.ReportSaveFailure(status);
    message.ShowOn(screen);
}

void HeldMessages::Refuse(std::string_view message) {
    Add(std::string(message), std::string(kErrorTitle));
}

void HeldMessages::ReportUnreadableMemberFile(const Status& status) {
    Add("无法读取会员文件：" + status.reason(), std::string(kErrorTitle));
}

void HeldMessages::ReportSaveFailure(const Status& status) {
    Add("保存失败：" + status.reason(), std::string(kErrorTitle));
}

void HeldMessages::Add(std::string text, std::string title) {
    messages_.emplace_back(std::move(text), std::move(title));
}

void HeldMessages::ShowOn(Screen& screen) {
    for (const auto& [text, title] : messages_) {
        screen.MessageBox(text, kMessageOk, title);
    }
    messages_.clear();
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
