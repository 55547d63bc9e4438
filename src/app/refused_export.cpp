/*
 * Builds the CSV of refused additions: a heading row, then one row per addition with its time
 * split into date and time of day. Points are written as a number when they read as whole,
 * otherwise as the typed text.
 */
#include "app/refused_export.h"

#include <cstdio>

#include "platform/csv.h"
#include "platform/numbers.h"

namespace keppora::app {
namespace {

// Zero-padded hours, minutes and seconds: 9, 5 and 0 give "09:05:00".
std::string TimeOfDay(const DateTime& time) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
    return text;
}

}  // namespace

std::string RefusedCsv(const std::vector<RefusedAddition>& refused) {
    CsvWriter csv;
    for (const char* heading : {"日期", "时间", "卡号", "积分", "原因", "编号"}) {
        csv.Text(heading);
    }
    csv.EndRow();
    for (const RefusedAddition& addition : refused) {
        csv.Text(DayText(addition.time)).Text(TimeOfDay(addition.time)).Text(addition.card);
        // "50" becomes the number 50; points that ToInteger does not read as whole stay text
        // exactly as typed.
        if (const ParsedInteger points = ToInteger(addition.points); points.whole()) {
            csv.Number(points.value);
        } else {
            csv.Text(addition.points);
        }
        csv.Text(addition.reason).Text(addition.key);
        csv.EndRow();
    }
    return csv.bytes();
}

}  // namespace keppora::app
