/*
 * Builds the entry lines by joining pieces with nothing added between them, so all spacing lies in
 * the literals: AddPointsEntry("50", stamp) gives "+50积分  " followed by the stamp. The lines for
 * taking back reuse the addition and redemption layouts.
 */
#include "store/entries.h"

namespace keppora {
namespace {

std::string Join(std::initializer_list<std::string_view> pieces) {
    std::string line;
    for (std::string_view piece : pieces) {
        line += piece;
    }
    return line;
}

}  // namespace

std::string TimeStamp(const DateTime& time) {
    return std::string(kClockCaption) + ToText(time);
}

std::string EnrolmentEntry(std::string_view openingPoints) {
    return Join({"+", openingPoints, "积分 "});
}

std::string AddPointsEntry(std::string_view points, std::string_view timeStamp) {
    return Join({"+", points, "积分  ", timeStamp});
}

std::string RedemptionEntry(std::string_view requiredPoints, std::string_view item,
                            std::string_view timeStamp) {
    return Join({"-", requiredPoints, " 物品：", item, timeStamp});
}

std::string LedgerEntry(std::string_view points, std::string_view timeStamp) {
    return Join({points, "  ", timeStamp});
}

std::string TakenBackAdditionEntry(std::string_view points, std::string_view timeStamp) {
    return RedemptionEntry(points, "撤销加分", timeStamp);
}

std::string TakenBackRedemptionEntry(std::string_view points, std::string_view timeStamp) {
    // The mark goes after the stamp, so everything up to the stamp keeps the addition layout.
    return AddPointsEntry(points, timeStamp) + "（撤销兑换）";
}

}  // namespace keppora
