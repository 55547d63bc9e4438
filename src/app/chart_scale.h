#pragma once

#include <QString>
#include <cstdint>

namespace keppora::app {

// The value axis of a bar chart: from bottom to top in steps of step, with a tick and a grid
// line at each. Doubles, so that any sum of a day's points fits, however wrong a ledger is.
struct ChartScale {
    double bottom = 0;
    double top = 1;
    double step = 1;
    bool operator==(const ChartScale&) const = default;
};

// Round numbers from lowest to highest with zero among them, so the bars stand on a tick: a
// whole step of 1, 2 or 5 times a power of ten, about five of them, and never fewer than one.
ChartScale ScaleFor(std::int64_t lowest, std::int64_t highest);

// A tick's value as a Chinese reader takes it in at a glance: 20万 rather than 200000, when
// every tick on the axis is a whole number of 万 (or 亿); zero is 0.
QString TickText(double value, double step);

}  // namespace keppora::app
