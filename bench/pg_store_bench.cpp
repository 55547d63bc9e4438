// The database store on a local server at 100 000 members and 1 000 000 ledger lines. Run by
// scripts/pg-bench.sh, which starts a throwaway server and names it in KEPPORA_BENCH_PG.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/change_key.h"
#include "platform/memory.h"
#include "platform/numbers.h"
#include "store/offline/offline_store.h"
#include "store/postgres/chain_admin.h"
#include "store/postgres/pg_store.h"

namespace keppora::bench {
namespace {

constexpr int kMembers = 100'000;
constexpr int kLedgerLines = 1'000'000;
constexpr int kFirstCard = 8880000;
const DateTime kNow{2026, 12, 13, 9, 30, 0};

std::string& Conninfo() {
    static std::string conninfo;
    return conninfo;
}

void Die(const std::string& why) {
    std::fprintf(stderr, "keppora_pg_bench: %s\n", why.c_str());
    std::exit(1);
}

// A fresh database "keppora_bench" filled on the server: the members' points start at their
// number modulo 1000, each has a one-line history, and the ledger spreads over 400 days.
void MakeShop(const std::string& server) {
    pg::Connection admin(server);
    for (const char* step :
         {"DROP DATABASE IF EXISTS keppora_bench WITH (FORCE)", "CREATE DATABASE keppora_bench"}) {
        if (Status done = admin.RunScript(step); !done.ok()) {
            Die(done.reason());
        }
    }
    Conninfo() = server + " dbname=keppora_bench";
    PgStore store(Conninfo());
    if (Status made = store.CreateSchema(); !made.ok()) {
        Die(made.reason());
    }
    pg::Connection shop(Conninfo());
    // Each member opens with its number modulo 1000 and gets kLedgerLines / kMembers additions
    // of 50 points, spread over 400 days: 100 000 members and 1 100 000 entries.
    const std::string members = std::to_string(kMembers);
    const std::string perMember = std::to_string(kLedgerLines / kMembers * 50);
    const std::string first = std::to_string(kFirstCard);
    const Status filled = shop.RunScript(
        "INSERT INTO keppora_member (card, listed, name, phone, balance, has_history) "
        "SELECT (" +
        first +
        " + g)::text, g + 1, "
        "(ARRAY['王','李','张','刘','陈','杨','黄','赵','吴','周'])[1 + g % 10] || "
        "(ARRAY['伟','芳','娜','秀英','敏','静','丽','强','磊','军','洋','勇','艳','杰','娟','涛',"
        "'明','超','霞','平'])[1 + (g / 10) % 20], "
        "'139' || lpad(g::text, 8, '0'), g % 1000 + " +
        perMember +
        ", true "
        "FROM generate_series(0, " +
        members +
        " - 1) g; "
        "SELECT setval('keppora_member_order', " +
        members +
        " + 1, false); "
        "INSERT INTO keppora_entry (key, kind, card, points, remark, in_history, in_ledger, "
        "total_after) "
        "SELECT gen_random_uuid(), 'opening', card, balance - " +
        perMember +
        ", '老顾客', true, false, "
        "(balance - " +
        perMember +
        ")::text FROM keppora_member ORDER BY listed; "
        "INSERT INTO keppora_entry (key, kind, card, points, made, in_history, in_ledger, "
        "ledger_points) "
        "SELECT gen_random_uuid(), 'addition', (" +
        first + " + g % " + members +
        ")::text, 50, "
        "timestamp '2026-12-13 09:30' - (g % 400) * interval '1 day', true, true, 50 "
        "FROM generate_series(1, " +
        std::to_string(kLedgerLines) +
        ") g; "
        "ANALYZE");
    if (!filled.ok()) {
        Die(filled.reason());
    }
}

PgStore& Shop() {
    static PgStore store(Conninfo());
    return store;
}

// The totals as this process last stored them, so each sale is computed from the stored one.
std::vector<int>& Totals() {
    static std::vector<int> totals = [] {
        std::vector<int> made(kMembers);
        for (int i = 0; i < kMembers; ++i) {
            made[static_cast<std::size_t>(i)] = i % 1000 + kLedgerLines / kMembers * 50;
        }
        return made;
    }();
    return totals;
}

void ReportRoundTrips(benchmark::State& state, std::size_t before) {
    state.counters["round_trips"] =
        static_cast<double>(Shop().connection().statementsSent() - before) /
        static_cast<double>(state.iterations());
}

void PgSaleBench(benchmark::State& state) {
    std::mt19937 random(1);
    if (!Shop().LookUp(std::to_string(kFirstCard)).ok()) {
        state.SkipWithError("no server");
        return;
    }
    const std::size_t before = Shop().connection().statementsSent();
    for (auto _ : state) {
        const int member = static_cast<int>(random() % kMembers);
        int& total = Totals()[static_cast<std::size_t>(member)];
        const Result<Saved> saved = Shop().AddPoints({EntryKind::Addition,
                                                      std::to_string(kFirstCard + member),
                                                      std::to_string(total),
                                                      "5",
                                                      {},
                                                      kNow,
                                                      NewChangeKey()});
        if (!saved.ok()) {
            state.SkipWithError(saved.reason().c_str());
            return;
        }
        total += 5;
    }
    ReportRoundTrips(state, before);
}

void PgLookUpBench(benchmark::State& state) {
    std::mt19937 random(2);
    const std::size_t before = Shop().connection().statementsSent();
    for (auto _ : state) {
        const Result<CardRecord> card =
            Shop().LookUp(std::to_string(kFirstCard + static_cast<int>(random() % kMembers)));
        if (!card.ok() || card->history.empty()) {
            state.SkipWithError("look-up failed");
            return;
        }
        benchmark::DoNotOptimize(card->history.data());
    }
    ReportRoundTrips(state, before);
}

// Opening 查找会员 as the cashier waits for it: the search opened and its first list, every member
// by card.
void PgOpenMemberSearchBench(benchmark::State& state) {
    const std::size_t before = Shop().connection().statementsSent();
    for (auto _ : state) {
        Result<std::unique_ptr<MemberFinder>> finder = Shop().OpenMemberSearch();
        if (!finder.ok()) {
            state.SkipWithError(finder.reason().c_str());
            return;
        }
        const Result<MemberMatches> everyone = (*finder)->Find("", 200, kMoreCountedAtMost);
        if (!everyone.ok()) {
            state.SkipWithError(everyone.reason().c_str());
            return;
        }
    }
    ReportRoundTrips(state, before);
}

// Each keystroke of 王伟 then 139000 asks the server anew (bench/pg_search_bench.cpp times each
// text, at a million members too and through a slow link).
void PgFindMemberKeystrokeBench(benchmark::State& state) {
    Result<std::unique_ptr<MemberFinder>> finder = Shop().OpenMemberSearch();
    if (!finder.ok()) {
        state.SkipWithError(finder.reason().c_str());
        return;
    }
    const char* typed[] = {"王", "王伟", "1", "139", "139000", "wangw"};
    std::size_t i = 0;
    const std::size_t before = Shop().connection().statementsSent();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            (*finder)->Find(typed[i++ % std::size(typed)], 200, kMoreCountedAtMost));
    }
    ReportRoundTrips(state, before);
}

void PgReportBench(benchmark::State& state) {
    const std::size_t before = Shop().connection().statementsSent();
    const std::chrono::year_month_day today{std::chrono::year(2026), std::chrono::month(12),
                                            std::chrono::day(13)};
    for (auto _ : state) {
        const Result<ShopReport> report = Shop().ReadReport(today);
        if (!report.ok() || report->ledgerEntries < kLedgerLines) {
            state.SkipWithError("report failed");
            return;
        }
    }
    ReportRoundTrips(state, before);
}

// A counter's queue of 1 000 additions, kept while its server was out of reach, sent when the
// link is back: from opening the counter on its folder until the server has them all. Each
// addition goes with its key and no total seen, in batches of one statement each; round_trips
// counts every statement of the sender's connection, its settings and the schema's check
// included.
void PgSendKeptQueueBench(benchmark::State& state) {
    constexpr int kQueued = 1000;
    const std::string nowhere = "host=/nonexistent-keppora dbname=shop connect_timeout=1";
    std::mt19937 random(3);
    std::size_t statements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        char pattern[] = "/var/tmp/keppora-queue-XXXXXX";  // on disk, as a counter's folder is
        if (mkdtemp(pattern) == nullptr) {
            state.SkipWithError("no folder");
            return;
        }
        const std::string folder = pattern;
        {
            OfflineStore away(
                std::make_unique<PgStore>(nowhere),
                [nowhere] { return std::make_unique<PgStore>(nowhere); }, folder);
            for (int i = 0; i < kQueued; ++i) {
                const Result<Saved> kept = away.AddPoints(
                    {EntryKind::Addition,
                     std::to_string(kFirstCard + static_cast<int>(random() % kMembers)),
                     std::nullopt,
                     "5",
                     {},
                     CurrentTime(),  // a kept addition's time is checked against the server's
                     NewChangeKey()});
                if (!kept.ok() || !kept->kept) {
                    state.SkipWithError("an addition was not kept");
                    return;
                }
            }
        }
        PgStore* sender = nullptr;
        state.ResumeTiming();
        auto back = std::make_unique<OfflineStore>(
            std::make_unique<PgStore>(Conninfo()),
            [&sender] {
                auto made = std::make_unique<PgStore>(Conninfo());
                sender = made.get();
                return made;
            },
            folder);
        for (int round = 0; back->State().waiting > 0 && round < 20; ++round) {
            if (!back->RunSenderRound(std::chrono::seconds(60))) {
                break;
            }
        }
        state.PauseTiming();
        const bool sent = back->State().waiting == 0 && sender != nullptr;
        if (sent) {
            statements += sender->connection().statementsSent();
        }
        back.reset();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
        if (!sent) {
            state.SkipWithError("the queue was not sent");
            return;
        }
    }
    state.counters["round_trips"] =
        static_cast<double>(statements) / static_cast<double>(state.iterations());
}

// One connection checking the right password over and over at the bcrypt cost given (the
// throttle counts only wrong ones): a guesser's best rate before the throttle stops it. The
// owner's connection sets the cost and the password anew.
void PgPasswordCheckBench(benchmark::State& state) {
    const std::string costAndNoPassword =
        "UPDATE keppora_password_setting SET hash_cost = " + std::to_string(state.range(0)) +
        "; DELETE FROM keppora_password";
    if (!pg::Connection(Conninfo()).RunScript(costAndNoPassword).ok() ||
        !Shop().SetFirstPassword("店长8888").ok()) {
        state.SkipWithError("password not set");
        return;
    }
    for (auto _ : state) {
        const Result<bool> matches = Shop().PasswordMatches("店长8888");
        if (!matches.ok() || !*matches) {
            state.SkipWithError("check failed");
            return;
        }
    }
    state.counters["checks_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The owner's books check: every card's balance against the sum of its entries, 100 000 cards
// and 1 100 000 entries.
void PgBooksCheckBench(benchmark::State& state) {
    for (auto _ : state) {
        const Result<pg::BooksCheck> check = pg::CheckBooks(Shop().connection());
        if (!check.ok() || !check->unbalanced.empty()) {
            state.SkipWithError(check.ok() ? "the books do not balance" : check.reason().c_str());
            return;
        }
    }
}

// Counters, each a process of its own (state.range(0) of them), adding to the same 20 cards at
// once; a sale refused because another counter changed the card is looked up again and sold
// again, as a cashier does. Lost: sales a counter was told were saved that are not in the
// totals; doubled: points in the totals that no counter was told of.
void PgCountersBench(benchmark::State& state) {
    const int counters = static_cast<int>(state.range(0));
    constexpr int kSalesEach = 250;
    constexpr int kCards = 20;
    pg::Connection check(Conninfo());
    const auto sum = [&] {
        const Result<pg::Rows> rows =
            check.Query("SELECT sum(balance) FROM keppora_member WHERE card::integer < $1",
                        {std::to_string(kFirstCard + kCards)});
        return rows.ok() ? std::stoll(rows->Text(0, 0)) : -1;
    };
    for (auto _ : state) {
        const long long before = sum();
        const auto start = std::chrono::steady_clock::now();
        std::vector<pid_t> children;
        for (int c = 0; c < counters; ++c) {
            const pid_t child = fork();
            if (child == 0) {
                PgStore store(Conninfo());
                std::mt19937 random(static_cast<unsigned>(c + 10));
                int sold = 0;
                while (sold < kSalesEach) {
                    const std::string card =
                        std::to_string(kFirstCard + static_cast<int>(random() % kCards));
                    const Result<CardRecord> found = store.LookUp(card);
                    if (!found.ok()) {
                        _exit(2);
                    }
                    const Result<Saved> saved = store.AddPoints({EntryKind::Addition,
                                                                 card,
                                                                 found->member.points,
                                                                 "1",
                                                                 {},
                                                                 kNow,
                                                                 NewChangeKey()});
                    if (saved.ok()) {
                        ++sold;
                    } else if (saved.kind() != Failure::ChangedSince) {
                        _exit(3);
                    }
                }
                _exit(0);
            }
            children.push_back(child);
        }
        bool allDone = true;
        for (pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            allDone = allDone && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!allDone) {
            state.SkipWithError("a counter failed");
            return;
        }
        const long long stored = sum() - before;
        const long long told = counters * kSalesEach;
        state.counters["sales_per_s"] = static_cast<double>(told) / seconds;
        state.counters["lost"] = static_cast<double>(std::max(0LL, told - stored));
        state.counters["doubled"] = static_cast<double>(std::max(0LL, stored - told));
    }
}

}  // namespace
}  // namespace keppora::bench

BENCHMARK(keppora::bench::PgSaleBench)->Unit(benchmark::kMillisecond)->Iterations(2000);
BENCHMARK(keppora::bench::PgLookUpBench)->Unit(benchmark::kMillisecond)->Iterations(2000);
BENCHMARK(keppora::bench::PgSendKeptQueueBench)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(keppora::bench::PgOpenMemberSearchBench)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(keppora::bench::PgFindMemberKeystrokeBench)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(keppora::bench::PgReportBench)->Unit(benchmark::kMillisecond);
BENCHMARK(keppora::bench::PgPasswordCheckBench)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Arg(6)
    ->Arg(11);
BENCHMARK(keppora::bench::PgBooksCheckBench)->Unit(benchmark::kMillisecond);
BENCHMARK(keppora::bench::PgCountersBench)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

int main(int argc, char** argv) {
    keppora::KeepFreedMemoryForReuse();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const char* server = std::getenv("KEPPORA_BENCH_PG");
    if (server == nullptr) {
        keppora::bench::Die("KEPPORA_BENCH_PG names no server: run scripts/pg-bench.sh");
    }
    keppora::bench::MakeShop(server);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
