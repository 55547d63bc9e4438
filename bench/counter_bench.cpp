// A look-up and an addition of points, as the cashier runs them, on large member files: the
// cashier must never wait.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>

#include "counter/add_points.h"
#include "counter/look_up_card.h"
#include "counter/roles.h"
#include "member_file_fixture.h"
#include "platform/atomic_write.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "store/data_folder.h"
#include "store/folder/folder_store.h"
#include "store/offline/offline_store.h"
#include "store/postgres/pg_store.h"

namespace keppora::bench {
namespace {

// The window as the operations see it; messages are dismissed at once.
class QuietScreen : public Screen {
  public:
    std::string Text(std::string_view role) const override {
        auto found = controls_.find(role);
        return found == controls_.end() ? "" : found->second;
    }
    void SetText(std::string_view role, std::string_view text) override {
        controls_.insert_or_assign(std::string(role), std::string(text));
    }
    void SetFocus(std::string_view) override {}
    void AppendText(std::string_view role, std::string_view text) override {
        controls_[std::string(role)] += text;
    }
    void MessageBox(std::string_view, MessageKind, std::string_view) override {}
    bool Ask(std::string_view, std::string_view) override { return false; }

  private:
    std::map<std::string, std::string, std::less<>> controls_;
};

// A card near the end of the file, with a history file and a ledger to append to.
std::string PreparedCard(const StorePaths& paths, int cards) {
    const std::string card = CardNearTheEnd(cards);
    WriteFileOrExit(HistoryPath(paths, card), Gbk("老顾客"));
    WriteFileOrExit(paths.ledgerPath, "");
    return card;
}

void LookUpCardBench(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    FolderStore store(RunDirectoryWith(cards).dataFolder);
    Counter counter(store);
    QuietScreen screen;
    screen.SetText(role::kCardEntryBox, PreparedCard(store.paths(), cards));
    for (auto _ : state) {
        LookUpCard(screen, counter);
    }
}

void AddPointsBench(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    FolderStore store(RunDirectoryWith(cards).dataFolder);
    Counter counter(store);
    const std::string card = PreparedCard(store.paths(), cards);
    QuietScreen screen;
    screen.SetText(role::kCardEntryBox, card);
    LookUpCard(screen, counter);
    for (auto _ : state) {
        screen.SetText(role::kCardEntryBox, card);  // the addition resets it to the prefix
        screen.SetText(role::kPointsToAddBox, "1");
        AddPoints(screen, counter);
    }
}

// What a sale's durability costs at the least: the same flushed writes of the same sizes as a
// sale (the journal, the member file replaced with its folder, the history line and the ledger
// line appended, the journal removed), with none of the sale's reading, checking or editing.
void SaleFloorBench(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    const StorePaths& paths = RunDirectoryWith(cards);
    const std::string card = PreparedCard(paths, cards);
    const Result<FileContent> members = ReadWholeFile(paths.iniPath);
    const std::string journalPath = paths.dataFolder + "/floor.journal";
    const std::string journal(260, 'j');  // a sale's journal is about this long
    const std::string line = Gbk("+1积分  当前时间：2026年12月13日9时5分3秒");
    const Result<keppora::Folder> folder = keppora::Folder::Open(paths.dataFolder);
    if (!folder.ok()) {
        state.SkipWithError(folder.reason().c_str());
        return;
    }
    for (auto _ : state) {
        File history = OpenForAppending(*folder, HistoryFileName(card));
        File ledger = OpenForAppending(*folder, kLedgerFileName);
        if (!ReplaceFileAtomically(journalPath, journal).ok() ||
            !ReplaceFileAtomically(paths.iniPath, members->bytes).ok() ||
            !WriteTextLine(history, line).ok() || !WriteTextLine(ledger, line).ok()) {
            state.SkipWithError("a write failed");
            return;
        }
        std::filesystem::remove(journalPath);
    }
}

// An addition a counter on a database keeps while its server is out of reach, as the cashier
// runs it, beside the folder's sale above: one flushed append to the queue in the counter's own
// folder (on the same disk as the data folder). The server named cannot be reached; the counter
// finds so at the look-up and waits for it no more, while its sender probes on its own thread.
void KeptAdditionBench(benchmark::State& state) {
    const StorePaths& paths = RunDirectoryWith(1000);
    const std::string folder = paths.dataFolder + "/counter";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    const std::string nowhere = "host=/nonexistent-keppora dbname=shop connect_timeout=1";
    OfflineStore store(
        std::make_unique<PgStore>(nowhere),
        [nowhere] { return std::make_unique<PgStore>(nowhere); }, folder);
    Counter counter(store);
    QuietScreen screen;
    screen.SetText(role::kCardEntryBox, "8880001");
    LookUpCard(screen, counter);
    const std::size_t before = store.State().waiting;
    for (auto _ : state) {
        screen.SetText(role::kCardEntryBox, "8880001");
        screen.SetText(role::kPointsToAddBox, "1");
        AddPoints(screen, counter);
    }
    if (store.State().waiting - before != static_cast<std::size_t>(state.iterations())) {
        state.SkipWithError("an addition was not kept");
    }
}

}  // namespace
}  // namespace keppora::bench

BENCHMARK(keppora::bench::LookUpCardBench)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(keppora::bench::SaleFloorBench)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(keppora::bench::AddPointsBench)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(keppora::bench::KeptAdditionBench)->Unit(benchmark::kMillisecond)->UseRealTime();
