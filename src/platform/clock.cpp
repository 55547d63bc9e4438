#include "platform/clock.h"

#include <cstdio>
#include <ctime>

namespace keppora {

DateTime CurrentTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::string ToText(const DateTime& time) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%d年%d月%d日%d时%d分%d秒", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    return buffer;
}

std::chrono::year_month_day DayOf(const DateTime& time) {
    return std::chrono::year_month_day(std::chrono::year(time.year),
                                       std::chrono::month(static_cast<unsigned>(time.month)),
                                       std::chrono::day(static_cast<unsigned>(time.day)));
}

std::string DayText(const DateTime& time) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", time.year, time.month, time.day);
    return buffer;
}

}  // namespace keppora
