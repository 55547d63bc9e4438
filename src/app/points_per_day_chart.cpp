#include "app/points_per_day_chart.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "app/chart_scale.h"

namespace keppora::app {
namespace {

constexpr int kPadding = 14;  // inside the card, around everything drawn
constexpr int kGap = 6;       // between a label and what it names
constexpr int kCornerRadius = 6;
constexpr int kDaysPerLabel = 7;
constexpr double kBarShare = 0.6;  // of a day's width; the rest keeps the bars apart
constexpr QRgb kBarColour = 0xff209fdf;
constexpr QRgb kGridColour = 0xffe2e2e2;
constexpr QRgb kAxisColour = 0xff8c8c8c;

QFont TitleFont(const QFont& font) {
    QFont title = font;
    title.setBold(true);
    title.setPixelSize(QFontInfo(font).pixelSize() + 2);  // whether set in pixels or points
    return title;
}

// Where the bars go, and how a value and a day map into it.
class Plot {
  public:
    Plot(QRect area, ChartScale scale, std::size_t days)
        : area_(area), scale_(scale), dayWidth_(days > 0 ? area.width() / double(days) : 0) {}

    const QRect& area() const { return area_; }
    int Y(double value) const {
        return area_.top() +
               qRound((scale_.top - value) / (scale_.top - scale_.bottom) * (area_.height() - 1));
    }
    int CentreX(std::size_t day) const {
        return area_.left() + qRound((static_cast<double>(day) + 0.5) * dayWidth_);
    }

    // Up from the zero line, or down from it for a day that took back more than it added,
    // leaving the line itself clear; a day with any points shows at least a sliver.
    QRect Bar(std::size_t day, std::int64_t points) const {
        const int zero = Y(0);
        const int end = Y(static_cast<double>(points));
        const int height = points == 0 ? 0 : std::max(1, std::abs(end - zero));
        const int half = std::max(1, qRound(dayWidth_ * kBarShare / 2));
        return {CentreX(day) - half, points > 0 ? zero - height : zero + 1, 2 * half, height};
    }

  private:
    QRect area_;
    ChartScale scale_;
    double dayWidth_;
};

}  // namespace

QString ShortDayText(std::chrono::year_month_day day) {
    return QStringLiteral("%1月%2日")
        .arg(static_cast<unsigned>(day.month()))
        .arg(static_cast<unsigned>(day.day()));
}

PointsPerDayChart::PointsPerDayChart(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PointsPerDayChart::ShowDays(std::vector<DayPoints> days) {
    days_ = std::move(days);
    update();
}

void PointsPerDayChart::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().base());
    painter.drawRoundedRect(rect(), kCornerRadius, kCornerRadius);
    painter.setRenderHint(QPainter::Antialiasing, false);  // crisp bars and grid lines

    const QColor text = palette().color(QPalette::Text);
    const QFont title = TitleFont(font());
    const int titleHeight = QFontMetrics(title).height();
    painter.setPen(text);
    painter.setFont(title);
    painter.drawText(QRect(0, kPadding, width(), titleHeight), Qt::AlignCenter,
                     QStringLiteral("最近 %1 天每天加的积分").arg(days_.size()));
    painter.setFont(font());

    std::int64_t lowest = 0;
    std::int64_t highest = 0;
    for (const DayPoints& day : days_) {
        lowest = std::min(lowest, day.points);
        highest = std::max(highest, day.points);
    }
    const ChartScale scale = ScaleFor(lowest, highest);
    std::vector<std::pair<double, QString>> ticks;
    const QFontMetrics metrics(font());
    int tickWidth = 0;
    for (double tick = scale.bottom; tick <= scale.top; tick += scale.step) {
        ticks.emplace_back(tick, TickText(tick, scale.step));
        tickWidth = std::max(tickWidth, metrics.horizontalAdvance(ticks.back().second));
    }

    // Left of the bars the axis title and the tick values; below them the dates and the axis
    // title; the last date is centred under the last bar, so half of it sticks out on the right.
    const int line = metrics.height();
    const int lastDateHalf =
        days_.empty() ? 0 : metrics.horizontalAdvance(ShortDayText(days_.back().day)) / 2;
    const Plot plot(
        QRect(QPoint(kPadding + line + kGap + tickWidth + kGap,
                     kPadding + titleHeight + kGap + line / 2),
              QPoint(width() - kPadding - lastDateHalf, height() - kPadding - 2 * line - 2 * kGap)),
        scale, days_.size());
    const QRect& area = plot.area();

    for (const auto& [value, label] : ticks) {
        const int y = plot.Y(value);
        painter.setPen(QColor(kGridColour));
        painter.drawLine(area.left(), y, area.right(), y);
        painter.setPen(text);
        painter.drawText(QRect(area.left() - kGap - tickWidth, y - line / 2, tickWidth, line),
                         Qt::AlignRight | Qt::AlignVCenter, label);
    }
    const std::size_t count = days_.size();
    for (std::size_t day = count > 0 ? (count - 1) % kDaysPerLabel : 0; day < count;
         day += kDaysPerLabel) {
        const int x = plot.CentreX(day);
        painter.setPen(QColor(kGridColour));
        painter.drawLine(x, area.top(), x, area.bottom());
        painter.setPen(text);
        painter.drawText(QRect(x - area.width() / 2, area.bottom() + kGap, area.width(), line),
                         Qt::AlignHCenter | Qt::AlignTop, ShortDayText(days_[day].day));
    }
    for (std::size_t day = 0; day < count; ++day) {
        painter.fillRect(plot.Bar(day, days_[day].points), QColor(kBarColour));
    }
    painter.setPen(QColor(kAxisColour));
    painter.drawLine(area.left(), area.top(), area.left(), area.bottom());
    painter.drawLine(area.left(), plot.Y(0), area.right(), plot.Y(0));

    painter.setPen(text);
    painter.drawText(QRect(area.left(), height() - kPadding - line, area.width(), line),
                     Qt::AlignCenter, QStringLiteral("日期"));
    painter.translate(kPadding, area.center().y());
    painter.rotate(-90);  // the points axis's title reads upwards
    painter.drawText(QRect(-area.height() / 2, 0, area.height(), line), Qt::AlignCenter,
                     QStringLiteral("积分"));
}

}  // namespace keppora::app
