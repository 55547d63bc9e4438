/*
 * Forwards each call to the wrapped counter: State directly, and Refused and Dismiss through
 * store_.Run with a waiting message, returning its result.
 */
#include "app/waiting_offline_counter.h"

namespace keppora::app {

OfflineState WaitingOfflineCounter::State() const {
    return counter_.State();
}

Result<std::vector<RefusedAddition>> WaitingOfflineCounter::Refused() const {
    return store_.Run("正在读取，请稍候…", [&] { return counter_.Refused(); });
}

Status WaitingOfflineCounter::Dismiss(const std::string& key) {
    return store_.Run("正在保存，请稍候…", [&] { return counter_.Dismiss(key); });
}

}  // namespace keppora::app
