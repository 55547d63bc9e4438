#pragma once

#include <QString>
#include <QWidget>
#include <chrono>
#include <vector>

#include "store/shop_report.h"

namespace keppora::app {

// A day as the chart's axis and the table name it, for example 12月3日.
QString ShortDayText(std::chrono::year_month_day day);

// The points added per day as a bar chart, one bar a day, drawn with QPainter: a title, the
// points up the left in round steps with a grid line at each, the bars from the zero line (down
// on a day whose take-backs outweigh what was added), and every seventh date below, counted
// back from the last day, since thirty dates do not fit side by side.
class PointsPerDayChart final : public QWidget {
    Q_OBJECT

  public:
    explicit PointsPerDayChart(QWidget* parent = nullptr);

    // Shows these days, the first at the left, in place of those shown before.
    void ShowDays(std::vector<DayPoints> days);
    const std::vector<DayPoints>& Days() const { return days_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<DayPoints> days_;
};

}  // namespace keppora::app
