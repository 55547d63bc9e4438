/*
 * Checks MakeShopReport and ReportText: MakeShopReport turns a member table and a ledger's rows
 * into a shop's figures for a given day, and ReportText lays those figures out as text. The
 * fixtures are member and ledger files in GBK, passed in through FolderMembers and FolderLedger.
 * Days builds the expected series of thirty days, so each case names only the days that are not
 * zero. kToday fixes the report's day, so the window's edges are the same on every run.
 */
#include "store/shop_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/store_rows.h"
#include "platform/text.h"
#include "store/report_text.h"

namespace keppora {
namespace {

using namespace std::chrono_literals;

// The day every report here is made for. The window runs from 14 November to this day inclusive:
// 17 days of November and 13 of December, 30 days in all.
constexpr std::chrono::year_month_day kToday = 2026y / 12 / 13;

using testing::FolderLedger;
using testing::FolderMembers;
using testing::Gbk;

// Twelve ranked members with ties, two whose points are no whole number, one with none, one
// in debt, and sections that are no members.
const std::string kMembers =
    Gbk("[999999]\r\n密码=1234\r\n姓名=店长\r\n积分=100000\r\n"
        "[8880001]\r\n姓名=张三\r\n手机=13800000001\r\n积分=300\r\n"
        "[8880002]\r\n姓名=李四\r\n积分=abc\r\n"
        "[8880003]\r\n姓名=王五\r\n积分=500\r\n"
        "[8880004]\r\n姓名=赵六\r\n积分= 300 \r\n"
        "[8880005]\r\n姓名=孙七\r\n"
        "[8880006]\r\n积分=-40\r\n"
        "[8880007]\r\n姓名=周八\r\n积分=12.5\r\n"
        "[8880008]\r\n积分=1\r\n"
        "[8880009]\r\n积分=2\r\n"
        "[8880010]\r\n积分=3\r\n"
        "[8880011]\r\n积分=4\r\n"
        "[8880012]\r\n积分=5\r\n"
        "[8880013]\r\n积分=6\r\n"
        "[8880014]\r\n手机=139\r\n"
        "[8880003]\r\n积分=999999\r\n");

// Entries on both edges of the last 30 days (14 November to 13 December), outside them, taken
// back, and one line that does not read.
const std::string kLedger =
    Gbk("100  当前时间：2026年11月13日23时59分59秒\r\n"
        "5  当前时间：2026年11月14日0时0分0秒\r\n"
        "30  当前时间：2026年12月1日10时0分0秒\r\n"
        "50  当前时间：2026年12月13日9时0分0秒\r\n"
        "50  当前时间\r\n"
        "-20  当前时间：2026年12月13日9时5分0秒\r\n"
        "7  当前时间：2026年12月14日8时0分0秒\r\n");

// Builds the days a report is expected to hold: every day of the window at zero, then the given
// days set to their points. Callers pass only days inside the window, because a day's place in the
// list is its distance from 14 November.
std::vector<DayPoints> Days(
    std::initializer_list<std::pair<std::chrono::year_month_day, int>> entries) {
    std::vector<DayPoints> days;
    // The loop is inclusive of kToday, so the list ends on today, which the cases read as
    // days.back().
    for (auto day = std::chrono::sys_days(2026y / 11 / 14); day <= std::chrono::sys_days(kToday);
         day += std::chrono::days(1)) {
        days.push_back({std::chrono::year_month_day(day), 0});
    }
    for (const auto& [day, points] : entries) {
        // The index is the day's distance from 14 November. For example, 1 December is 17 days on,
        // so it lands at index 17.
        days[static_cast<std::size_t>(
                 (std::chrono::sys_days(day) - std::chrono::sys_days(2026y / 11 / 14)).count())]
            .points = points;
    }
    return days;
}

TEST(MakeShopReportTest, figuresOfTheMemberFileAndTheLedger) {
    // value() takes the report out of the Result, so a failed report ends the case here.
    const ShopReport report =
        MakeShopReport(FolderMembers(kMembers), FolderLedger(kLedger), kToday).value();

    // The second [8880003] section's 999999 shows up in none of the figures below, so a card's
    // first section is the one that counts.
    EXPECT_EQ(report.members, 13u);
    // Only whole numbers are added. abc and 12.5 are left out, 8880005, which has no points, adds
    // 0, and " 300 " reads as 300 with its blanks.
    EXPECT_EQ(report.outstandingPoints, 300 + 500 + 300 + 0 - 40 + 1 + 2 + 3 + 4 + 5 + 6);
    EXPECT_EQ(report.notWhole, (std::vector<ReportedMember>{{"8880002", "李四", "abc"},
                                                            {"8880007", "周八", "12.5"}}));
    // Highest first, and equal totals keep 8880001 ahead of 8880004. The card without points ranks
    // as 0, below 1. Ten places leave out 8880006 at -40. Points are shown trimmed, so " 300 "
    // appears as "300".
    EXPECT_EQ(report.top, (std::vector<ReportedMember>{{"8880003", "王五", "500"},
                                                       {"8880001", "张三", "300"},
                                                       {"8880004", "赵六", "300"},
                                                       {"8880013", "", "6"},
                                                       {"8880012", "", "5"},
                                                       {"8880011", "", "4"},
                                                       {"8880010", "", "3"},
                                                       {"8880009", "", "2"},
                                                       {"8880008", "", "1"},
                                                       {"8880005", "孙七", ""}}));
    // The window holds 5 from the first second of 14 November, 30 on 1 December, and 50 - 20 = 30
    // today. It leaves out the 100 a second before the window, the 7 on the day after kToday, and
    // the line without a time.
    EXPECT_EQ(report.days, Days({{2026y / 11 / 14, 5}, {2026y / 12 / 1, 30}, {kToday, 30}}));
    EXPECT_TRUE(report.ledgerExists);
    // Six lines have a time and count as entries, even those outside the window. The one line
    // without a time is counted as unreadable.
    EXPECT_EQ(report.ledgerEntries, 6u);
    EXPECT_EQ(report.unreadableLines, 1u);
}

TEST(MakeShopReportTest, noMembersAndNoLedger_giveZeroes) {
    const ShopReport report =
        MakeShopReport(MemberTable(), LedgerFileRows(FileContent{}), kToday).value();
    EXPECT_EQ(report.members, 0u);
    EXPECT_EQ(report.outstandingPoints, 0);
    EXPECT_TRUE(report.notWhole.empty());
    EXPECT_TRUE(report.top.empty());
    // Even with nothing to count, days still holds the whole window at zero.
    EXPECT_EQ(report.days, Days({}));
    EXPECT_FALSE(report.ledgerExists);
    EXPECT_EQ(report.ledgerEntries + report.unreadableLines, 0u);
}

// Sums are kept in 64 bits: a hundred members at the largest points overflow 32.
TEST(MakeShopReportTest, largeTotals_doNotOverflow) {
    // A hundred cards, each at 2147483647 points. Their total of 214748364700 needs 64 bits.
    std::string members;
    for (int card = 0; card < 100; ++card) {
        members += "[" + std::to_string(8880000 + card) + "]\r\n" + Gbk("积分") + "=2147483647\r\n";
    }
    std::string ledger;
    // Three entries of 2147483647 on kToday, so today's sum is 6442450941, which also goes past 32
    // bits.
    for (int entry = 0; entry < 3; ++entry) {
        ledger += "2147483647  " + Gbk("当前时间：2026年12月13日9时0分0秒") + "\r\n";
    }
    const ShopReport report =
        MakeShopReport(FolderMembers(members), FolderLedger(ledger), kToday).value();
    EXPECT_EQ(report.outstandingPoints, 100 * std::int64_t{2147483647});
    EXPECT_EQ(report.days.back().points, 3 * std::int64_t{2147483647});
}

TEST(ReportTextTest, saysWhatTheWindowShows) {
    // The report is filled by hand, so only ReportText is being tested, and the whole text is
    // compared.
    ShopReport report;
    report.members = 3;
    report.outstandingPoints = 800;
    report.notWhole = {{"8880002", "李四", "abc"}};
    report.top = {{"8880003", "王五", "500"}, {"8880001", "张三", "300"}};
    report.days = Days({{2026y / 12 / 1, 30}, {kToday, -20}});
    report.ledgerExists = true;
    report.ledgerEntries = 2;
    report.unreadableLines = 1;

    // The expected day lines: 14 to 30 November at 0, then 1 December at 30, then 2 to 12 December
    // at 0, then today at -20. Every day of the window gets a line, zero days included.
    std::string days;
    for (int day = 14; day <= 30; ++day) {
        days += "  2026年11月" + std::to_string(day) + "日  0\n";
    }
    days += "  2026年12月1日  30\n";
    for (int day = 2; day <= 12; ++day) {
        days += "  2026年12月" + std::to_string(day) + "日  0\n";
    }
    days += "  2026年12月13日  -20\n";
    EXPECT_EQ(ReportText(report),
              "会员人数：3\n"
              "未兑换的积分合计：800\n"
              "积分不是整数的会员：1\n"
              "  8880002  李四  abc\n"
              "\n"
              "积分最多的十位会员（卡号  姓名  积分）：\n"
              "  1. 8880003  王五  500\n"
              "  2. 8880001  张三  300\n"
              "\n"
              "最近 30 天每天加的积分：\n" +
                  days +
                  "\n"
                  "账目：2 行；另有 1 行无法识别，没有计入。\n");

    // Without a ledger file, the text says so in place of the ledger line.
    report.ledgerExists = false;
    EXPECT_NE(ReportText(report).find("没有账目文件"), std::string::npos);
}

}  // namespace
}  // namespace keppora
