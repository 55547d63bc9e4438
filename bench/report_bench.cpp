// The 统计 report of a large shop beside the least any report must do: read the member file and
// the ledger whole.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "report_fixture.h"
#include "store/folder/ledger_lines.h"
#include "store/folder/member_list.h"
#include "store/folder/report_reading.h"

namespace keppora::bench {
namespace {

// Labels a run with the member file's and the ledger's sizes added together, so each timing can be
// read against the bytes behind it. ReportShop builds the files only on its first call, so the
// label costs no rewriting.
void SetSizeLabel(benchmark::State& state) {
    const StorePaths& paths = ReportShop();
    state.SetLabel(std::to_string(std::filesystem::file_size(paths.iniPath) +
                                  std::filesystem::file_size(paths.ledgerPath)) +
                   " bytes");
}

void ShopReportBench(benchmark::State& state) {
    const StorePaths& paths = ReportShop();
    for (auto _ : state) {
        // kReportToday is the day the fixture's ledger ends on, so every iteration reports over
        // the same days whatever the clock says.
        Result<ShopReport> report = ReadShopReport(paths, kReportToday);
        if (!report.ok()) {
            // A failed report stops the run with its reason instead of timing the failure path.
            state.SkipWithError(report.reason().c_str());
            break;
        }
        benchmark::DoNotOptimize(report);
    }
    SetSizeLabel(state);
}

void ReportFloorBench(benchmark::State& state) {
    const StorePaths& paths = ReportShop();
    for (auto _ : state) {
        Result<FileContent> members = ReadWholeFile(paths.iniPath);
        Result<FileContent> ledger = ReadWholeFile(paths.ledgerPath);
        benchmark::DoNotOptimize(members);
        benchmark::DoNotOptimize(ledger);
    }
    SetSizeLabel(state);
}

// The two halves of the report's own work, on bytes already read.
void ListMembersBench(benchmark::State& state) {
    // Read once before timing, so the loop measures only ListMembers on bytes already in memory.
    const Result<MemberFile> members = ReadMemberFile(ReportShop());
    for (auto _ : state) {
        std::vector<MemberRow> listed = ListMembers(*members);
        benchmark::DoNotOptimize(listed);
    }
}

void ParseLedgerBench(benchmark::State& state) {
    const Result<FileContent> ledger = ReadLedger(ReportShop());
    for (auto _ : state) {
        // Summing points in the callback uses every parsed line, and DoNotOptimize on the sum and
        // on the unreadable count keeps the parse from being dropped as dead work.
        std::int64_t points = 0;
        const std::size_t unreadable = ForEachLedgerLine(
            ledger->bytes, [&](const LedgerLine& line) { points += line.points; });
        benchmark::DoNotOptimize(points);
        benchmark::DoNotOptimize(unreadable);
    }
}

}  // namespace
}  // namespace keppora::bench

// UseRealTime makes wall-clock time the measure, so waiting on file reads counts and not only CPU
// time.
BENCHMARK(keppora::bench::ShopReportBench)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(keppora::bench::ReportFloorBench)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(keppora::bench::ListMembersBench)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(keppora::bench::ParseLedgerBench)->Unit(benchmark::kMillisecond)->UseRealTime();
