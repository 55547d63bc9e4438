#include "store/shop_report.h"

#include "platform/clock.h"

namespace keppora {

std::chrono::year_month_day Today() {
    return DayOf(CurrentTime());
}

}  // namespace keppora
