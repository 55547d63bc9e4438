#pragma once

#include "counter/counter.h"
#include "counter/counter_messages.h"

namespace keppora {

// Runs right before an operation's first write: the day's backup, made once a day. A backup
// that fails is told once a day ("备份失败：" and the reason, held in `tell`); the operation
// then goes on, since a missing backup must not stop the counter.
void BackUpFirst(Counter& counter, HeldMessages& tell);

}  // namespace keppora
