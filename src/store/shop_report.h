#pragma once

// The shop at a glance: the members, the points the shop owes them, the best members, and the
// points added day by day.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"
#include "store/ledger_rows.h"
#include "store/member_table.h"

namespace keppora {

inline constexpr int kReportDays = 30;
inline constexpr std::size_t kTopMembers = 10;

// A member as the report shows one, decoded for display (UTF-8).
struct ReportedMember {
    std::string card;
    std::string name;
    std::string points;  // as the member file holds it
    bool operator==(const ReportedMember&) const = default;
};

struct DayPoints {
    std::chrono::year_month_day day;
    std::int64_t points = 0;  // added that day, taken-back entries subtracted
    bool operator==(const DayPoints&) const = default;
};

struct ShopReport {
    std::size_t members = 0;
    // The sum of every whole-number 积分: what the shop owes its members. An empty 积分 counts as
    // 0, as the counter takes it.
    std::int64_t outstandingPoints = 0;
    // Members whose 积分 is no whole number, which the counter refuses to change; in file order.
    std::vector<ReportedMember> notWhole;
    // The members with the most points, most first; equal points in file order.
    std::vector<ReportedMember> top;
    // The last kReportDays days, oldest first, today last; days with no entry hold 0.
    std::vector<DayPoints> days;
    bool ledgerExists = false;
    std::size_t ledgerEntries = 0;    // lines that read, whatever their day
    std::size_t unreadableLines = 0;  // counted, never guessed at
};

// The report on a store's members and ledger, as of `today`; fails when the ledger cannot be
// read.
[[nodiscard]] Result<ShopReport> MakeShopReport(const MemberTable& members,
                                                const LedgerRows& ledger,
                                                std::chrono::year_month_day today);

// The member figures alone, with the days up to `today` at 0 and no ledger: for a store that sums
// its ledger's days itself.
ShopReport ReportOnMembers(const MemberTable& members, std::chrono::year_month_day today);

// Today, by the computer's clock.
std::chrono::year_month_day Today();

}  // namespace keppora
