#pragma once

#include <chrono>
#include <string>

namespace keppora {

struct DateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The local date and time.
DateTime CurrentTime();

// The local date and time at that moment.
DateTime LocalTimeAt(std::chrono::system_clock::time_point at);

// For example 2026年12月13日13时28分45秒.
std::string ToText(const DateTime& time);

// The day alone, as a calendar day.
std::chrono::year_month_day DayOf(const DateTime& time);

// The day alone, as 2026-12-03.
std::string DayText(const DateTime& time);

}  // namespace keppora
