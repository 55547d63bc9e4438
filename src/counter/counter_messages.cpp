#include "counter/counter_messages.h"

#include <string>

#include "store/member_file.h"

namespace keppora {

void Refuse(Screen& screen, std::string_view message) {
    screen.MessageBox(message, kMessageOk, kErrorTitle);
}

void ReportUnreadableMemberFile(Screen& screen, const Status& status) {
    screen.MessageBox(std::string(kUnreadableMemberFile) + status.reason(), kMessageOk,
                      kErrorTitle);
}

void HeldMessages::Refuse(std::string_view message) {
    Add(std::string(message), std::string(kErrorTitle));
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
