#include "store/shop_report.h"

#include "platform/clock.h"

namespace keppora {

std::chrono::year_month_day Today() {
    const DateTime now = CurrentTime();
    return std::chrono::year_month_day{std::chrono::year(now.year),
                                       std::chrono::month(static_cast<unsigned>(now.month)),
                                       std::chrono::day(static_cast<unsigned>(now.day))};
}

}  // namespace keppora
