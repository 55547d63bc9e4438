// What running a store call off the window's thread costs: a look-up on a member file of 1 000
// cards, called on the store itself and through WaitingStore, with its event loop, thread hop
// and input hold.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "app/waiting_store.h"
#include "member_file_fixture.h"
#include "store/folder/folder_store.h"

namespace keppora::bench {
namespace {

constexpr int kCards = 1000;

void LookUp(benchmark::State& state, Store& store) {
    const std::string card = CardNearTheEnd(kCards);
    for (auto _ : state) {
        if (!store.LookUp(card).ok()) {
            state.SkipWithError("the look-up failed");
            return;
        }
    }
}

void LookUpOnTheStoreBench(benchmark::State& state) {
    FolderStore store(RunDirectoryWith(kCards).dataFolder);
    LookUp(state, store);
}

void LookUpThroughWaitingStoreBench(benchmark::State& state) {
    app::WaitingStore store(std::make_unique<FolderStore>(RunDirectoryWith(kCards).dataFolder),
                            [] { return nullptr; });
    LookUp(state, store);
}

}  // namespace
}  // namespace keppora::bench

BENCHMARK(keppora::bench::LookUpOnTheStoreBench)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(keppora::bench::LookUpThroughWaitingStoreBench)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
