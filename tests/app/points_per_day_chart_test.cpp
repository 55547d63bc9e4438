// The 统计 window's bar chart: the value axis's round steps and tick texts, and the bars as
// painted, measured in the widget's own pixels.

#include <QImage>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "app/chart_scale.h"
#include "app/points_per_day_chart.h"

using keppora::DayPoints;
using keppora::app::ChartScale;
using keppora::app::PointsPerDayChart;

// Needed so ChartScale can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(keppora::app::ChartScale)

namespace {

// Compared with QImage::pixel results, which for Format_RGB32 always carry 0xff in the alpha byte,
// so the constant needs that byte too for any pixel to match.
constexpr QRgb kBar = 0xff209fdf;

// Days up to 14 December 2025, one for each of these points, in order.
std::vector<DayPoints> Days(const std::vector<std::int64_t>& points) {
    using namespace std::chrono;
    std::vector<DayPoints> days;
    const sys_days last = sys_days(2025y / December / 14);
    for (std::size_t i = 0; i < points.size(); ++i) {
        days.push_back(
            {year_month_day(last - std::chrono::days(points.size() - 1 - i)), points[i]});
    }
    return days;
}

// A bar as painted: the first and last row of its colour, in the middle of its columns.
struct PaintedBar {
    int top;
    int bottom;
    int height() const { return bottom - top + 1; }
};

// The bars from left to right: runs of columns that hold the bars' colour.
std::vector<PaintedBar> PaintedBars(const QImage& image) {
    std::vector<PaintedBar> bars;
    int runStart = -1;
    // Runs to x == width, one column past the image. That column never counts as a bar, so a bar
    // touching the right edge still has its run closed and is recorded.
    for (int x = 0; x <= image.width(); ++x) {
        bool barColumn = false;
        // The x < width guard skips the scan on the extra column, and the loop stops at the first
        // matching row of a column.
        for (int y = 0; x < image.width() && y < image.height() && !barColumn; ++y) {
            barColumn = image.pixel(x, y) == kBar;
        }
        if (barColumn && runStart < 0) {
            runStart = x;
        } else if (!barColumn && runStart >= 0) {
            // The bar's extent is read from a single column in the middle of the run. For a run
            // from x=10 to x=17, that column is 13.
            const int middle = (runStart + x - 1) / 2;
            PaintedBar bar{-1, -1};
            for (int y = 0; y < image.height(); ++y) {
                if (image.pixel(middle, y) == kBar) {
                    // The top is kept from the first matching row, while the bottom follows every
                    // match. A bar coloured from row 40 through row 99 gives top 40, bottom 99 and
                    // a height of 60.
                    bar.top = bar.top < 0 ? y : bar.top;
                    bar.bottom = y;
                }
            }
            bars.push_back(bar);
            runStart = -1;
        }
    }
    return bars;
}

QImage Painted(PointsPerDayChart& chart) {
    // Converted to RGB32 so that pixel() returns values in the same form as kBar, whatever format
    // the grab produced.
    return chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class PointsPerDayChartTest : public QObject {
    Q_OBJECT

  private slots:
    void scale_data() {
        QTest::addColumn<qint64>("lowest");
        QTest::addColumn<qint64>("highest");
        QTest::addColumn<ChartScale>("expected");
        constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
        constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
        // With no points at all, the scale still spans one unit, from 0 to 1 with one step.
        QTest::newRow("nothing added") << qint64(0) << qint64(0) << ChartScale{0, 1, 1};
        QTest::newRow("1") << qint64(0) << qint64(1) << ChartScale{0, 1, 1};
        // A highest of 7 rounds up to 8 in four steps of 2. A highest of 1001 needs 1500 in steps
        // of 500, while exactly 1000 stays at 1000.
        QTest::newRow("7") << qint64(0) << qint64(7) << ChartScale{0, 8, 2};
        QTest::newRow("999") << qint64(0) << qint64(999) << ChartScale{0, 1000, 200};
        QTest::newRow("exactly 1000") << qint64(0) << qint64(1000) << ChartScale{0, 1000, 200};
        QTest::newRow("1001") << qint64(0) << qint64(1001) << ChartScale{0, 1500, 500};
        QTest::newRow("1 000 000")
            << qint64(0) << qint64(1'000'000) << ChartScale{0, 1'000'000, 200'000};
        // A negative day pulls the bottom down to a whole step. Here -40 becomes -100 and 375
        // becomes 400, both in steps of 100.
        QTest::newRow("a take-back day")
            << qint64(-40) << qint64(375) << ChartScale{-100, 400, 100};
        QTest::newRow("only take-backs") << qint64(-20) << qint64(0) << ChartScale{-20, 0, 5};
        // 1e19 lies beyond the largest qint64, so the scale's fields hold values a 64-bit integer
        // cannot.
        QTest::newRow("largest sum") << qint64(0) << qint64(most) << ChartScale{0, 1e19, 2e18};
        QTest::newRow("both extremes")
            << qint64(least) << qint64(most) << ChartScale{-1e19, 1e19, 5e18};
    }

    void scale() {
        QFETCH(qint64, lowest);
        QFETCH(qint64, highest);
        QFETCH(ChartScale, expected);
        const ChartScale scale = keppora::app::ScaleFor(lowest, highest);
        // Each field is compared separately, so a failure names the field that differs.
        QCOMPARE(scale.bottom, expected.bottom);
        QCOMPARE(scale.top, expected.top);
        QCOMPARE(scale.step, expected.step);
    }

    void tickText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("step");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << 1.0 << QStringLiteral("0");
        QTest::newRow("below zero") << -100.0 << 100.0 << QStringLiteral("-100");
        // The unit follows the step, not the value. 20000 with steps of 5000 stays in plain
        // digits, while 1e6 with steps of 2e5 is written as 100万.
        QTest::newRow("steps of 5000") << 20000.0 << 5000.0 << QStringLiteral("20000");
        QTest::newRow("steps of 万") << 1e6 << 2e5 << QStringLiteral("100万");
        QTest::newRow("zero among 万") << 0.0 << 2e5 << QStringLiteral("0");
        QTest::newRow("below zero in 万") << -5e4 << 5e4 << QStringLiteral("-5万");
        QTest::newRow("steps of 亿") << 1e9 << 2e8 << QStringLiteral("10亿");
    }

    void tickText() {
        QFETCH(double, value);
        QFETCH(double, step);
        QFETCH(QString, expected);
        QCOMPARE(keppora::app::TickText(value, step), expected);
    }

    // Each day's bar is as long as its points, up from a shared zero line, or down from it for
    // a day that took back more than it added.
    void bars_standForTheDaysPoints() {
        std::vector<std::int64_t> points;
        for (int day = 0; day < 30; ++day) {
            // Gives 30 positive values from 10 to 129. Two days are then made negative to test
            // bars that hang below the zero line.
            points.push_back((day * 37) % 120 + 10);
        }
        points[3] = -40;
        points[20] = -5;
        PointsPerDayChart chart;
        chart.resize(560, 320);
        chart.ShowDays(Days(points));

        const std::vector<PaintedBar> bars = PaintedBars(Painted(chart));

        QCOMPARE(bars.size(), points.size());
        // Day 0's value is 10, so its bar stands on the zero line, which is the row just below
        // that bar's last coloured row.
        const int zeroLine = bars[0].bottom + 1;
        const std::size_t tallest = std::max_element(points.begin(), points.end()) - points.begin();
        // The scale in pixels per point is taken from the tallest bar, where rounding matters
        // least relative to its length.
        const double pixelsPerPoint = bars[tallest].height() / double(points[tallest]);
        for (std::size_t day = 0; day < points.size(); ++day) {
            const PaintedBar& bar = bars[day];
            // Positive bars end one row above the zero line, and negative bars start one row below
            // it. The zero line's own row holds neither.
            QVERIFY2(points[day] > 0 ? bar.bottom == zeroLine - 1 : bar.top == zeroLine + 1,
                     qPrintable(QStringLiteral("day %1").arg(day)));
            // Up to 1.5 pixels of difference are allowed for rounding each bar to whole rows.
            QVERIFY2(std::abs(bar.height() - double(std::abs(points[day])) * pixelsPerPoint) <= 1.5,
                     qPrintable(QStringLiteral("day %1: %2 pixels for %3 points")
                                    .arg(day)
                                    .arg(bar.height())
                                    .arg(points[day])));
        }
    }

    void showDays_replacesTheBars() {
        PointsPerDayChart chart;
        chart.resize(560, 320);
        chart.ShowDays(Days(std::vector<std::int64_t>(30, 50)));
        QCOMPARE(PaintedBars(Painted(chart)).size(), std::size_t{30});

        // Replacing the days with all-zero days must leave no bar painted, while Days() still
        // returns the new days unchanged.
        chart.ShowDays(Days(std::vector<std::int64_t>(30, 0)));

        QVERIFY(PaintedBars(Painted(chart)).empty());
        QCOMPARE(chart.Days(), Days(std::vector<std::int64_t>(30, 0)));
    }
};

QTEST_MAIN(PointsPerDayChartTest)
#include "points_per_day_chart_test.moc"
