#pragma once

#include <QString>
#include <chrono>
#include <vector>

#include "store/shop_report.h"

class QChartView;

namespace keppora::app {

// A day as the chart's axis and the table name it, for example 12月3日.
QString ShortDayText(std::chrono::year_month_day day);

// Shows the points added per day as a bar chart, one bar a day, labelled in Chinese, in place
// of the chart the view showed before.
void ShowDailyPoints(QChartView& view, const std::vector<DayPoints>& days);

}  // namespace keppora::app
