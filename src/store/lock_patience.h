#pragma once

#include <chrono>

namespace keppora {

// How long a change waits for a card or a member file another counter or program holds: long
// enough for another's save to finish, short enough that a stuck one is reported instead of
// freezing the counter.
inline constexpr std::chrono::milliseconds kLockPatience{3000};

}  // namespace keppora
