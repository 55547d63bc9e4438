/*
 * Checks that ToText writes a DateTime as Chinese year-to-second text without zero padding, and
 * that CurrentTime gives a local time whose text fits that pattern.
 */
#include <gtest/gtest.h>

#include <regex>

#include "platform/clock.h"

namespace keppora {
namespace {

TEST(DateTimeTextTest, isChineseDateAndTime) {
    EXPECT_EQ(ToText(DateTime{2026, 12, 13, 13, 28, 45}), "2026年12月13日13时28分45秒");
    EXPECT_EQ(ToText(DateTime{2027, 1, 5, 9, 5, 3}), "2027年1月5日9时5分3秒");
}

TEST(DateTimeTextTest, currentTimeIsAPlausibleLocalTime) {
    const DateTime now = CurrentTime();
    // Only a lower bound on the year, so the check still holds in later years.
    EXPECT_GE(now.year, 2024);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12);
    EXPECT_TRUE(now.day >= 1 && now.day <= 31);
    EXPECT_TRUE(
        std::regex_match(ToText(now), std::regex("\\d{4}年\\d+月\\d+日\\d+时\\d+分\\d+秒")));
}

}  // namespace
}  // namespace keppora
