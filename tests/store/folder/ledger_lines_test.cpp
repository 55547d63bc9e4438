/*
 * Checks that ParseLedgerLine reads only lines in the counter's exact shape and that
 * ForEachLedgerLine walks a whole ledger. The counter's shape is signed whole points, two or more
 * blanks, the time stamp with its full-width colon, and a date and time that exist. Each case is
 * written as UTF-8 and turned into GBK with Gbk before parsing, so the parser gets the bytes a
 * ledger file holds. ForEachLedgerLine splits on CRLF or a lone LF, hands each line that reads to
 * the callback in file order, and returns how many non-empty lines did not read.
 */
#include "store/folder/ledger_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/gbk.h"
#include "platform/text.h"

namespace keppora {
namespace {

using testing::Gbk;

// A line read back, as "points year-month-day hour:minute:second".
std::string Shown(const LedgerLine& line) {
    // Each field goes through std::to_string, so padding and a plus sign are lost: "01月" and "+7"
    // read back as 1 and 7, which is why the zero-padded case expects "5 2026-1-3 9:5:0".
    const DateTime& t = line.time;
    return std::to_string(line.points) + " " + std::to_string(t.year) + "-" +
           std::to_string(t.month) + "-" + std::to_string(t.day) + " " + std::to_string(t.hour) +
           ":" + std::to_string(t.minute) + ":" + std::to_string(t.second);
}

// One parse case: `what` names it in failure output, and an empty `shown` means ParseLedgerLine
// must give no value.
struct LineCase {
    const char* what;
    std::string line;   // UTF-8 text, stored as GBK, unless stored as UTF-8
    std::string shown;  // empty: the line does not read
    bool storedAsUtf8 = false;
};

TEST(ParseLedgerLineTest, readsTheCountersLines_andNothingElse) {
    const LineCase cases[] = {
        {"as the counter writes it", "50  当前时间：2026年12月13日13时28分45秒",
         "50 2026-12-13 13:28:45"},
        {"single digits", "5  当前时间：2026年1月3日9时5分0秒", "5 2026-1-3 9:5:0"},
        {"zero padded", "5  当前时间：2026年01月03日09时05分00秒", "5 2026-1-3 9:5:0"},
        {"taken back", "-20  当前时间：2026年12月13日13时30分1秒", "-20 2026-12-13 13:30:1"},
        {"typed with a plus", "+7  当前时间：2026年12月13日0时0分0秒", "7 2026-12-13 0:0:0"},
        {"typed with blanks", " 8   当前时间：2026年12月13日23时59分59秒", "8 2026-12-13 23:59:59"},
        {"leap day", "1  当前时间：2024年2月29日12时0分0秒", "1 2024-2-29 12:0:0"},
        // Not the counter's shape.
        {"one blank", "50 当前时间：2026年12月13日13时28分45秒", ""},
        {"no blank", "50当前时间：2026年12月13日13时28分45秒", ""},
        {"no points", "  当前时间：2026年12月13日13时28分45秒", ""},
        {"points no whole number", "5.5  当前时间：2026年12月13日13时28分45秒", ""},
        {"points out of range", "99999999999  当前时间：2026年12月13日13时28分45秒", ""},
        {"words before", "加分 50  当前时间：2026年12月13日13时28分45秒", ""},
        {"ASCII colon", "50  当前时间:2026年12月13日13时28分45秒", ""},
        {"no time stamp", "50", ""},
        {"time cut short", "50  当前时间：2026年12月13日13时28分", ""},
        {"something after", "50  当前时间：2026年12月13日13时28分45秒 ", ""},
        {"two-digit year", "50  当前时间：26年12月13日13时28分45秒", ""},
        {"three-digit month", "50  当前时间：2026年012月13日13时28分45秒", ""},
        {"stamp twice", "50  当前时间：当前时间：2026年12月13日13时28分45秒", ""},
        // Dates and times that do not exist.
        {"month 13", "50  当前时间：2026年13月1日13时28分45秒", ""},
        {"month 0", "50  当前时间：2026年0月1日13时28分45秒", ""},
        {"30 February", "50  当前时间：2026年2月30日13时28分45秒", ""},
        {"29 February, no leap year", "50  当前时间：2023年2月29日13时28分45秒", ""},
        {"31 April", "50  当前时间：2026年4月31日13时28分45秒", ""},
        {"day 0", "50  当前时间：2026年4月0日13时28分45秒", ""},
        {"hour 24", "50  当前时间：2026年4月1日24时0分0秒", ""},
        {"minute 60", "50  当前时间：2026年4月1日23时60分0秒", ""},
        {"second 60", "50  当前时间：2026年4月1日23时59分60秒", ""},
        // A ledger a text editor saved as UTF-8.
        {"UTF-8", "50  当前时间：2026年12月13日13时28分45秒", "", true},
    };
    // The UTF-8 case is the one line passed through unconverted, so the same stamp fails when its
    // bytes are UTF-8 rather than GBK.
    for (const LineCase& c : cases) {
        const std::string bytes = c.storedAsUtf8 ? c.line : Gbk(c.line);
        const std::optional<LedgerLine> read = ParseLedgerLine(bytes);
        // A line that does not read maps to "", so it matches the empty `shown` of the cases meant
        // to fail.
        EXPECT_EQ(read ? Shown(*read) : "", c.shown) << c.what;
    }
}

// Of the eight lines, the two empty ones are neither taken nor counted. "garbled" and the cut-off
// stamp are the two counted. The other four are taken in order, including the one ended by LF
// alone and the last, which has no line break.
TEST(ForEachLedgerLineTest, takesEachLineThatReads_andCountsTheOthers) {
    const std::string bytes =
        Gbk("10  当前时间：2026年12月1日8时0分0秒\r\n"
            "\r\n"                                     // empty: no entry
            "garbled\r\n"                              // counted
            "-10  当前时间：2026年12月1日8时1分0秒\n"  // LF alone
            "\n"
            "20  当前时间：2026年12月2日8时0分0秒\r\n"
            "20  当前时间\r\n"                        // counted
            "30  当前时间：2026年12月3日8时0分0秒");  // no line break at the end
    std::vector<std::string> taken;
    const std::size_t unreadable =
        ForEachLedgerLine(bytes, [&](const LedgerLine& line) { taken.push_back(Shown(line)); });
    EXPECT_EQ(taken, (std::vector<std::string>{"10 2026-12-1 8:0:0", "-10 2026-12-1 8:1:0",
                                               "20 2026-12-2 8:0:0", "30 2026-12-3 8:0:0"}));
    EXPECT_EQ(unreadable, 2u);
}

TEST(ForEachLedgerLineTest, emptyLedger_takesNothing) {
    int taken = 0;
    EXPECT_EQ(ForEachLedgerLine("", [&](const LedgerLine&) { ++taken; }), 0u);
    // Two CRLFs make two empty lines, which count as nothing: no callback and zero unreadable.
    EXPECT_EQ(ForEachLedgerLine("\r\n\r\n", [&](const LedgerLine&) { ++taken; }), 0u);
    EXPECT_EQ(taken, 0);
}

}  // namespace
}  // namespace keppora
