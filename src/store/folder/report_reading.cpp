#include "store/folder/report_reading.h"

#include <algorithm>
#include <utility>

#include "platform/clock.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "store/folder/ledger_lines.h"
#include "store/folder/member_list.h"

namespace keppora {
namespace {

using std::chrono::sys_days;

ReportedMember Reported(const MemberEntry& entry) {
    return {DecodeGbk(entry.card), DecodeGbk(entry.name), DecodeGbk(entry.points)};
}

void AddMembers(const MemberFile& file, ShopReport& report) {
    const std::vector<MemberEntry> members = ListMembers(file);
    report.members = members.size();
    // Whole points and the member's place in the file, which breaks ties.
    std::vector<std::pair<std::int32_t, std::size_t>> ranked;
    ranked.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        // An empty 积分 is a card with no points yet, as the counter takes it.
        const ParsedInteger points = members[i].points.empty() ? ParsedInteger{0, NumberForm::Whole}
                                                               : ToInteger(members[i].points);
        if (!points.whole()) {
            report.notWhole.push_back(Reported(members[i]));
            continue;
        }
        report.outstandingPoints += points.value;
        ranked.emplace_back(points.value, i);
    }
    const std::size_t shown = std::min(kTopMembers, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(shown),
                      ranked.end(), [](const auto& a, const auto& b) {
                          return a.first != b.first ? a.first > b.first : a.second < b.second;
                      });
    for (std::size_t i = 0; i < shown; ++i) {
        report.top.push_back(Reported(members[ranked[i].second]));
    }
}

void AddLedger(const FileContent& ledger, std::chrono::year_month_day today, ShopReport& report) {
    const sys_days last = sys_days(today);
    const sys_days first = last - std::chrono::days(kReportDays - 1);
    for (sys_days day = first; day <= last; day += std::chrono::days(1)) {
        report.days.push_back({std::chrono::year_month_day(day), 0});
    }
    report.ledgerExists = ledger.exists;
    report.unreadableLines = ForEachLedgerLine(ledger.bytes, [&](const LedgerLine& line) {
        ++report.ledgerEntries;
        const sys_days day = sys_days(DayOf(line.time));
        if (day >= first && day <= last) {
            report.days[static_cast<std::size_t>((day - first).count())].points += line.points;
        }
    });
}

}  // namespace

ShopReport MakeShopReport(const MemberFile& members, const FileContent& ledger,
                          std::chrono::year_month_day today) {
    ShopReport report;
    AddMembers(members, report);
    AddLedger(ledger, today, report);
    return report;
}

Result<ShopReport> ReadShopReport(const StorePaths& paths, std::chrono::year_month_day today) {
    const Result<MemberFile> members = ReadMemberFile(paths);
    if (!members.ok()) {
        return Status::Fail(std::string(kUnreadableMemberFile) + members.reason());
    }
    const Result<FileContent> ledger = ReadLedger(paths);
    if (!ledger.ok()) {
        return ledger.status();
    }
    return MakeShopReport(*members, *ledger, today);
}

}  // namespace keppora
