/*
 * Gives the local wall-clock time on Windows, converted by localtime_s, as a DateTime.
 */
#include "platform/clock.h"

#include <ctime>

namespace keppora {

DateTime LocalTimeAt(std::chrono::system_clock::time_point at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_s(&local, &seconds);
    // tm counts years from 1900 and months from 0, so both are shifted to calendar values.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

DateTime CurrentTime() {
    return LocalTimeAt(std::chrono::system_clock::now());
}

}  // namespace keppora
