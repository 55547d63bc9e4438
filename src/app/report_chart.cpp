#include "app/report_chart.h"

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFontInfo>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace keppora::app {
namespace {

constexpr double kAxisSteps = 5;
constexpr int kDaysPerLabel = 7;

// A whole step of 1, 2 or 5 times a power of ten, so the axis reads in round numbers.
double RoundStep(double span) {
    const double rough = std::max(1.0, span / kAxisSteps);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= rough) {
            return factor * power;
        }
    }
    return 10 * power;
}

// Bar i stands at i. Thirty days leave too little room under each bar for its date, so the
// axis names every seventh day, counted back from today, with a grid line through its bar.
QCategoryAxis* DayAxis(const std::vector<DayPoints>& days) {
    auto* axis = new QCategoryAxis;
    const int count = static_cast<int>(days.size());
    axis->setRange(-0.5, count - 0.5);
    axis->setStartValue(-0.5);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (int bar = count > 0 ? (count - 1) % kDaysPerLabel : 0; bar < count; bar += kDaysPerLabel) {
        axis->append(ShortDayText(days[static_cast<std::size_t>(bar)].day), bar);
    }
    axis->setTitleText(QStringLiteral("日期"));
    return axis;
}

QValueAxis* PointsAxis(const std::vector<DayPoints>& days) {
    double lowest = 0;
    double highest = 0;
    for (const DayPoints& day : days) {
        lowest = std::min(lowest, static_cast<double>(day.points));
        highest = std::max(highest, static_cast<double>(day.points));
    }
    const double step = RoundStep(highest - lowest);
    auto* axis = new QValueAxis;
    axis->setRange(std::floor(lowest / step) * step,
                   std::max(step, std::ceil(highest / step) * step));
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    axis->setTitleText(QStringLiteral("积分"));
    return axis;
}

}  // namespace

QString ShortDayText(std::chrono::year_month_day day) {
    return QStringLiteral("%1月%2日")
        .arg(static_cast<unsigned>(day.month()))
        .arg(static_cast<unsigned>(day.day()));
}

void ShowDailyPoints(QChartView& view, const std::vector<DayPoints>& days) {
    auto* bars = new QBarSet(QStringLiteral("加的积分"));
    for (const DayPoints& day : days) {
        bars->append(static_cast<double>(day.points));
    }
    auto* series = new QBarSeries;
    series->append(bars);

    auto* chart = new QChart;
    chart->addSeries(series);
    chart->setTitle(QStringLiteral("最近 %1 天每天加的积分").arg(days.size()));
    chart->legend()->hide();

    // The chart's own fonts would not be the application's, which has the Chinese characters.
    QFont font = QApplication::font();
    QFont title = font;
    title.setBold(true);
    title.setPixelSize(QFontInfo(font).pixelSize() + 2);  // whether set in pixels or points
    chart->setTitleFont(title);

    QCategoryAxis* dayAxis = DayAxis(days);
    QValueAxis* pointsAxis = PointsAxis(days);
    for (QAbstractAxis* axis :
         {static_cast<QAbstractAxis*>(dayAxis), static_cast<QAbstractAxis*>(pointsAxis)}) {
        axis->setLabelsFont(font);
        axis->setTitleFont(font);
    }
    chart->addAxis(dayAxis, Qt::AlignBottom);
    chart->addAxis(pointsAxis, Qt::AlignLeft);
    series->attachAxis(dayAxis);
    series->attachAxis(pointsAxis);

    QChart* previous = view.chart();
    view.setChart(chart);  // the view owns the new chart; the old one is ours to delete
    delete previous;
    view.setRenderHint(QPainter::Antialiasing);
}

}  // namespace keppora::app
