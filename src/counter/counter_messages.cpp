#include "counter/counter_messages.h"

#include <string>

namespace keppora {

void Refuse(Screen& screen, std::string_view message) {
    screen.MessageBox(message, kMessageOk, kErrorTitle);
}

void ReportSaveFailure(Screen& screen, const Status& status) {
    screen.MessageBox("保存失败：" + status.reason(), kMessageOk, kErrorTitle);
}

}  // namespace keppora
