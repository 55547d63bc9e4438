/*
 * Chooses a bar chart's value axis and writes its tick labels. ScaleFor stretches the range to
 * take in zero and takes as its step the smallest 1, 2 or 5 times a power of ten that covers a
 * fifth of that range. It then rounds bottom and top outward to whole steps. TickText shortens a
 * label to 万 or 亿 when the step is a whole number of them.
 */
#include "app/chart_scale.h"

#include <algorithm>
#include <cmath>

namespace keppora::app {
namespace {

constexpr double kMostSteps = 5;

}  // namespace

ChartScale ScaleFor(std::int64_t lowest, std::int64_t highest) {
    const double low = std::min(0.0, static_cast<double>(lowest));
    const double high = std::max(0.0, static_cast<double>(highest));
    const double rough = std::max(1.0, (high - low) / kMostSteps);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // Worked example, for -30 to 470: the range is 500, rough is 100, power is 100, so the step is
    // 100 and the axis runs from -100 to 500.
    double step = 10 * power;
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= rough) {
            step = factor * power;
            break;
        }
    }
    const double bottom = std::floor(low / step) * step;
    // A chart of zeros still has one step of height, for the bars to stand on.
    const double top = std::max(bottom + step, std::ceil(high / step) * step);
    return {bottom, top, step};
}

QString TickText(double value, double step) {
    if (value == 0) {
        return QStringLiteral("0");  // not 0万
    }
    for (const auto& [unit, name] :
         {std::pair{1e8, QStringLiteral("亿")}, std::pair{1e4, QStringLiteral("万")}}) {
        if (step >= unit && std::fmod(step, unit) == 0) {
            return QString::number(value / unit, 'f', 0) + name;
        }
    }
    return QString::number(value, 'f', 0);
}

}  // namespace keppora::app
