// The exports of a large shop (100 000 members, 1 000 000 ledger lines), each from reading the
// data folder's file to the finished file, as CSV and as a workbook.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "report_fixture.h"
#include "store/folder/export_source.h"

namespace keppora::bench {
namespace {

// Each iteration exports from the shared report shop's data folder to the same path, so only the
// last run's file is left for the label.
void Export(benchmark::State& state, ExportKind kind, const std::string& name) {
    const StorePaths& paths = ReportShop();
    const std::string folder = Folder().path() + "/exports";
    // The exports folder is shared by all four benchmarks; if it already exists, create_directory
    // returns false and the run goes on.
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/" + name;
    for (auto _ : state) {
        const Result<Exported> written = ExportFile(paths, kind, path, true);
        if (!written.ok()) {
            state.SkipWithError(written.reason().c_str());
            // A failed export ends the loop at once, because every later iteration would only
            // repeat the same failure.
            break;
        }
        // Using the row count keeps the timed export from being optimized away.
        benchmark::DoNotOptimize(written->rows);
    }
    state.SetLabel(std::to_string(std::filesystem::file_size(path)) + " bytes written");
}

void CsvMembersExportBench(benchmark::State& state) {
    Export(state, ExportKind::Members, "members.csv");
}
void CsvLedgerExportBench(benchmark::State& state) {
    Export(state, ExportKind::Ledger, "ledger.csv");
}
// The kind is the same as the CSV members export, so only the name can choose the workbook format.
void XlsxMembersExportBench(benchmark::State& state) {
    Export(state, ExportKind::Members, "members.xlsx");
}
void XlsxLedgerExportBench(benchmark::State& state) {
    Export(state, ExportKind::Ledger, "ledger.xlsx");
}

}  // namespace
}  // namespace keppora::bench

// Real time is measured, so the file reads and writes count in full and are not dropped as waits.
BENCHMARK(keppora::bench::CsvMembersExportBench)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(keppora::bench::CsvLedgerExportBench)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(keppora::bench::XlsxMembersExportBench)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(keppora::bench::XlsxLedgerExportBench)->Unit(benchmark::kMillisecond)->UseRealTime();
