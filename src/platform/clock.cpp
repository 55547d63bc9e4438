/*
 * Turns a DateTime's fields into display text, a calendar day or a dashed day string. None of the
 * three checks that the fields lie in range.
 */
#include "platform/clock.h"

#include <cstdio>

namespace keppora {

std::string ToText(const DateTime& time) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%d年%d月%d日%d时%d分%d秒", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    return buffer;
}

std::chrono::year_month_day DayOf(const DateTime& time) {
    // Out-of-range fields give a year_month_day whose ok() is false rather than an error.
    return std::chrono::year_month_day(std::chrono::year(time.year),
                                       std::chrono::month(static_cast<unsigned>(time.month)),
                                       std::chrono::day(static_cast<unsigned>(time.day)));
}

std::string DayText(const DateTime& time) {
    char buffer[32];
    // Zero-padded, so year 2026, month 3, day 3 gives "2026-03-03".
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", time.year, time.month, time.day);
    return buffer;
}

}  // namespace keppora
