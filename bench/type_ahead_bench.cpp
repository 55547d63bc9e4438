// A sale typed ahead at a counter far from its server: the card, Enter, the points and Enter,
// typed at 5 ms a key into the counter's window on the offscreen platform, through the tests'
// own link holding everything 150 ms each way (a 300 ms round trip). Timed from the last key
// to the sale's message, against the round trips the link passed for the sale. Run by
// scripts/type-ahead-bench.sh, which starts a throwaway server and names it in
// KEPPORA_BENCH_PG.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/counter_operations.h"
#include "app/main_window.h"
#include "app/support/typist.h"
#include "app/window_test_support.h"
#include "platform/change_key.h"
#include "platform/gui/message_box.h"
#include "store/postgres/pg_connection.h"
#include "store/postgres/pg_store.h"
#include "store/postgres/stalling_proxy.h"

namespace keppora::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kEachWay{150};

std::string& Server() {
    static std::string server;
    return server;
}

std::string Conninfo() {
    return Server() + " dbname=keppora_type_ahead";
}

void Die(const std::string& why) {
    std::fprintf(stderr, "keppora_type_ahead_bench: %s\n", why.c_str());
    std::exit(1);
}

// A fresh database with the password and one card.
void MakeShop() {
    pg::Connection admin(Server());
    for (const char* step : {"DROP DATABASE IF EXISTS keppora_type_ahead WITH (FORCE)",
                             "CREATE DATABASE keppora_type_ahead"}) {
        if (Status done = admin.RunScript(step); !done.ok()) {
            Die(done.reason());
        }
    }
    PgStore store(Conninfo());
    if (Status made = store.CreateSchema(); !made.ok()) {
        Die(made.reason());
    }
    if (Status set = store.SetFirstPassword("pw"); !set.ok()) {
        Die(set.reason());
    }
    if (!store.Enrol({"8880123", "张三", "139", "100", "", NewChangeKey()}).ok()) {
        Die("the card could not be enrolled");
    }
}

void SaleTypedAheadBench(benchmark::State& state) {
    testing::StallingProxy link(Server());
    link.Delay(kEachWay);
    app::MainWindow window(std::make_unique<PgStore>(link.Through(Conninfo())),
                           app::TheCounterOperations());
    if (!testing::StartUpSigningIn(window, QStringLiteral("pw"))) {
        state.SkipWithError("the sign-in failed");
        return;
    }
    std::optional<Clock::time_point> toldAt;
    std::string told;
    gui::SetMessageBoxHandler([&](const gui::MessageBoxCall& call) {
        toldAt = Clock::now();
        told = call.text;
        return false;
    });
    double roundTrips = 0;
    double firstKeyToMessage = 0;
    for (auto _ : state) {
        toldAt.reset();
        testing::Typist typist;
        const int roundTripsBefore = link.roundTrips();
        const Clock::time_point firstKey = Clock::now();
        typist.Type(QStringLiteral("123\n1500\n"));
        while (!toldAt) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        if (told != "添加积分成功！") {
            state.SkipWithError(("the sale was told: " + told).c_str());
            break;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(*toldAt - typist.lastSentAt()).count());
        roundTrips += link.roundTrips() - roundTripsBefore;
        firstKeyToMessage += std::chrono::duration<double, std::milli>(*toldAt - firstKey).count();
    }
    gui::SetMessageBoxHandler({});
    state.counters["round_trips"] =
        benchmark::Counter(roundTrips, benchmark::Counter::kAvgIterations);
    state.counters["first_key_to_message_ms"] =
        benchmark::Counter(firstKeyToMessage, benchmark::Counter::kAvgIterations);
    state.counters["round_trip_ms"] = static_cast<double>(2 * kEachWay.count());
}

}  // namespace
}  // namespace keppora::bench

BENCHMARK(keppora::bench::SaleTypedAheadBench)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

int main(int argc, char** argv) {
    const char* server = std::getenv("KEPPORA_BENCH_PG");
    if (server == nullptr) {
        keppora::bench::Die("KEPPORA_BENCH_PG names no server: run scripts/type-ahead-bench.sh");
    }
    keppora::bench::Server() = server;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    keppora::bench::MakeShop();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
