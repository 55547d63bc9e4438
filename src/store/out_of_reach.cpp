/*
 * Tells a store that was unreached or silent from one that refused, by failure kind and reason
 * prefix.
 */
#include "store/out_of_reach.h"

namespace keppora {

bool OutOfReach(std::string_view reason) {
    return reason.starts_with(kCannotConnect) || reason.starts_with(kConnectionBroke) ||
           reason.starts_with(kNoAnswerInTime);
}

bool OutOfReach(const Status& status) {
    return status.kind() == Failure::Unavailable && OutOfReach(status.reason());
}

}  // namespace keppora
