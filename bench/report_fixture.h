/*
 * Builds, once per process, a data folder with a member file of 100 000 cards and a ledger of 1
 * 000 000 lines for the report benchmarks. ReportShop makes the folder under Folder(), writes both
 * files with WriteFileOrExit and keeps the paths in a function-local static, so later calls return
 * them without writing again. LedgerBytes derives every line from its index alone, so each run
 * reads the same bytes.
 */
#pragma once

// A shop of 100 000 members whose ledger holds 1 000 000 lines, for the report's benchmarks.

#include <chrono>
#include <filesystem>
#include <string>

#include "member_file_fixture.h"
#include "store/folder/store_paths.h"

namespace keppora::bench {

constexpr int kReportMembers = 100000;
constexpr int kReportLedgerLines = 1000000;
constexpr std::chrono::year_month_day kReportToday{std::chrono::year(2026), std::chrono::month(12),
                                                   std::chrono::day(13)};

// Lines as the counter writes them, over the 90 days up to kReportToday, one in fifty taken
// back, every thousandth one unreadable.
inline std::string LedgerBytes(int lines) {
    const std::string caption = Gbk("当前时间：");
    const std::string year = Gbk("年"), month = Gbk("月"), day = Gbk("日");
    const std::string hour = Gbk("时"), minute = Gbk("分"), second = Gbk("秒");
    const auto last = std::chrono::sys_days(kReportToday);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(lines) * 48);
    for (int i = 0; i < lines; ++i) {
        // A garbled line still takes its index, so the dates and points of the other lines do not
        // shift.
        if (i % 1000 == 999) {
            bytes.append("garbled line\r\n");
            continue;
        }
        const std::chrono::year_month_day date(last - std::chrono::days(89 - i * 90 / lines));
        const int seconds = i * 7 % 86400;
        // Every fiftieth line (i % 50 == 49) is taken back with a minus; i = 49 writes -138, since
        // 49 × 13 % 500 + 1 = 138.
        bytes.append(i % 50 == 49 ? "-" : "").append(std::to_string(i * 13 % 500 + 1));
        bytes.append("  ").append(caption);
        bytes.append(std::to_string(static_cast<int>(date.year()))).append(year);
        bytes.append(std::to_string(static_cast<unsigned>(date.month()))).append(month);
        bytes.append(std::to_string(static_cast<unsigned>(date.day()))).append(day);
        bytes.append(std::to_string(seconds / 3600)).append(hour);
        bytes.append(std::to_string(seconds / 60 % 60)).append(minute);
        bytes.append(std::to_string(seconds % 60)).append(second).append("\r\n");
    }
    return bytes;
}

// The shop's data folder, made on first use.
inline const StorePaths& ReportShop() {
    static const StorePaths paths = [] {
        const std::string folder = Folder().path() + "/report";
        std::filesystem::create_directory(folder);
        StorePaths made = MakeStorePaths(folder);
        WriteFileOrExit(made.iniPath, MemberFileBytes(kReportMembers));
        WriteFileOrExit(made.ledgerPath, LedgerBytes(kReportLedgerLines));
        return made;
    }();
    return paths;
}

}  // namespace keppora::bench
