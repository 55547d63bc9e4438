/*
 * Builds the shop report from a member table and, through MakeShopReport, the ledger.
 * ReportOnMembers fills the member figures through AddMembers and lays out kReportDays day slots
 * at 0, ending with today. MakeShopReport then has AddLedger walk the ledger and add each entry's
 * points to its day's slot. AddLedger reads the first and last slots, so the days must be laid out
 * before it runs. Member text is decoded from GBK only for the rows the report shows.
 */
#include "store/shop_report.h"

#include <algorithm>
#include <utility>

#include "platform/clock.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace keppora {
namespace {

using std::chrono::sys_days;

ReportedMember Reported(const MemberRow& row) {
    return {DecodeGbk(row.card), DecodeGbk(row.name), DecodeGbk(row.points)};
}

void AddMembers(const MemberTable& table, ShopReport& report) {
    const std::span<const MemberRow> members = table.rows();
    // Counts every row, including those whose 积分 is no whole number.
    report.members = members.size();
    // Whole points and the member's place in the store's order, which breaks ties.
    std::vector<std::pair<std::int32_t, std::size_t>> ranked;
    ranked.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        // An empty 积分 is a card with no points yet, as the counter takes it.
        const ParsedInteger points = members[i].points.empty() ? ParsedInteger{0, NumberForm::Whole}
                                                               : ToInteger(members[i].points);
        // A 积分 that is not whole is listed in file order and counts neither in the total nor in
        // the ranking.
        if (!points.whole()) {
            report.notWhole.push_back(Reported(members[i]));
            continue;
        }
        // Each value is an int32 and the total is int64, so summing many members' points stays in
        // range.
        report.outstandingPoints += points.value;
        ranked.emplace_back(points.value, i);
    }
    const std::size_t shown = std::min(kTopMembers, ranked.size());
    // Only the first `shown` pairs get sorted: most points first, and equal points by the earlier
    // row. With points 50, 80 and 50 in rows 0, 1 and 2, the order is row 1, row 0, row 2.
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(shown),
                      ranked.end(), [](const auto& a, const auto& b) {
                          return a.first != b.first ? a.first > b.first : a.second < b.second;
                      });
    for (std::size_t i = 0; i < shown; ++i) {
        report.top.push_back(Reported(members[ranked[i].second]));
    }
}

Status AddLedger(const LedgerRows& ledger, ShopReport& report) {
    // Relies on ReportOnMembers having filled days: front and back of an empty vector are
    // undefined.
    const sys_days first = sys_days(report.days.front().day);
    const sys_days last = sys_days(report.days.back().day);
    report.ledgerExists = ledger.exists();
    const Result<std::size_t> unreadable = ledger.ForEach([&](const LedgerRow& row) {
        // Every line that reads is counted, whatever its day.
        ++report.ledgerEntries;
        const sys_days day = sys_days(DayOf(row.time));
        // The slot is the number of days since the first. With 30 days, an entry from today goes
        // to slot 29 and one from 29 days ago to slot 0. Older or later entries only add to the
        // entry count.
        if (day >= first && day <= last) {
            report.days[static_cast<std::size_t>((day - first).count())].points += row.points;
        }
    });
    // On a failed read the status is returned, and MakeShopReport returns it in place of the
    // report.
    if (!unreadable.ok()) {
        return unreadable.status();
    }
    report.unreadableLines = *unreadable;
    return Status::Ok();
}

}  // namespace

ShopReport ReportOnMembers(const MemberTable& members, std::chrono::year_month_day today) {
    ShopReport report;
    AddMembers(members, report);
    const sys_days last = sys_days(today);
    // Runs from today minus kReportDays - 1 days to today inclusive: exactly kReportDays slots,
    // oldest first.
    for (sys_days day = last - std::chrono::days(kReportDays - 1); day <= last;
         day += std::chrono::days(1)) {
        report.days.push_back({std::chrono::year_month_day(day), 0});
    }
    return report;
}

Result<ShopReport> MakeShopReport(const MemberTable& members, const LedgerRows& ledger,
                                  std::chrono::year_month_day today) {
    ShopReport report = ReportOnMembers(members, today);
    if (Status added = AddLedger(ledger, report); !added.ok()) {
        return added;
    }
    return report;
}

std::chrono::year_month_day Today() {
    return DayOf(CurrentTime());
}

}  // namespace keppora
