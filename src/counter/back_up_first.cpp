#include "counter/back_up_first.h"

#include "counter/counter_messages.h"

namespace keppora {

void BackUpFirst(Screen& screen, Counter& counter) {
    const DateTime now = counter.clock();
    const Status backedUp = counter.backup.BeforeChange(counter.paths, now);
    if (backedUp.ok()) {
        return;
    }
    const std::string today = ToText(DateTime{now.year, now.month, now.day, 0, 0, 0});
    if (counter.backupFailureToldOn != today) {
        counter.backupFailureToldOn = today;
        screen.MessageBox("备份失败：" + backedUp.reason(), kMessageOk, kErrorTitle);
    }
}

}  // namespace keppora
