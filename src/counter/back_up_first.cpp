/*
 * Asks for the backup before a change and, when it fails, holds one message for the cashier at
 * most once per calendar day, keyed by the text of today's midnight.
 */
#include "counter/back_up_first.h"

#include "counter/counter_messages.h"

namespace keppora {

void BackUpFirst(Counter& counter, HeldMessages& tell) {
    const DateTime now = counter.clock();
    const Status backedUp = counter.backup.BeforeChange(counter.paths, now);
    if (backedUp.ok()) {
        return;
    }
    const std::string today = ToText(DateTime{now.year, now.month, now.day, 0, 0, 0});
    if (counter.backupFailureToldOn != today) {
        counter.backupFailureToldOn = today;
        tell.Add("备份失败：" + backedUp.reason(), std::string(kErrorTitle));
    }
}

}  // namespace keppora
