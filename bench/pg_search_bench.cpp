// 查找会员 on a database of 100 000 and of 1 000 000 members, on a local server that flushes to
// disk, asked directly and through the tests' link held 10 ms each way (a 20 ms round trip, a
// branch some way from its server). Opening is what the cashier waits for on Ctrl+F: the search
// opened on the counter's connection and its first list, every member by card; a keystroke is the
// text typed so far, asked anew. Times are wall-clock times. Run by scripts/pg-search-bench.sh,
// which starts a throwaway server and names it in KEPPORA_BENCH_PG; KEPPORA_BENCH_MEMBERS may
// name fewer sizes ("100000").

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "store/postgres/pg_store.h"
#include "store/postgres/stalling_proxy.h"

namespace keppora::bench {
namespace {

constexpr std::chrono::milliseconds kEachWay{10};
constexpr std::size_t kRowsShown = 200;  // as the dialog shows them

void Die(const std::string& why) {
    std::fprintf(stderr, "keppora_pg_search_bench: %s\n", why.c_str());
    std::exit(1);
}

std::string DatabaseOf(int members) {
    return "keppora_search_" + std::to_string(members);
}

// A fresh database of `members` members, as pg_store_bench fills its own: cards from 8880000,
// ten surnames and twenty given names, phones 139 and the member's number in eight digits. Each
// member's search row is made by the server as it is enrolled.
void MakeShop(const std::string& server, int members) {
    pg::Connection admin(server, pg::kCommandWaits);
    const std::string database = DatabaseOf(members);
    for (const std::string& step :
         {"DROP DATABASE IF EXISTS " + database + " WITH (FORCE)", "CREATE DATABASE " + database}) {
        if (Status done = admin.RunScript(step); !done.ok()) {
            Die(done.reason());
        }
    }
    const std::string conninfo = server + " dbname=" + database;
    PgStore store(conninfo, pg::kCommandWaits);
    if (Status made = store.CreateSchema(); !made.ok()) {
        Die(made.reason());
    }
    pg::Connection shop(conninfo, pg::kCommandWaits);
    const Status filled = shop.RunScript(
        "INSERT INTO keppora.keppora_member (card, listed, name, phone, balance, has_history) "
        "SELECT (8880000 + g)::text, g + 1, "
        "(ARRAY['王','李','张','刘','陈','杨','黄','赵','吴','周'])[1 + g % 10] || "
        "(ARRAY['伟','芳','娜','秀英','敏','静','丽','强','磊','军','洋','勇','艳','杰','娟','涛',"
        "'明','超','霞','平'])[1 + (g / 10) % 20], "
        "'139' || lpad(g::text, 8, '0'), g % 1000, true "
        "FROM generate_series(0, " +
        std::to_string(members) +
        " - 1) g; "
        "SELECT setval('keppora.keppora_member_order', " +
        std::to_string(members) + " + 1, false)");
    if (!filled.ok()) {
        Die(filled.reason());
    }
    // As autovacuum leaves a table that has stood a while: its statistics made, its pages known
    // to be visible to all.
    if (Status vacuumed = shop.RunScript("VACUUM ANALYZE"); !vacuumed.ok()) {
        Die(vacuumed.reason());
    }
}

// The counter's store on the shop, directly or through the slow link, connected and checked.
struct Counter {
    Counter(const std::string& server, int members, bool slow) {
        const std::string conninfo = server + " dbname=" + DatabaseOf(members);
        if (slow) {
            link = std::make_unique<testing::StallingProxy>(server);
            link->Delay(kEachWay);
        }
        store = std::make_unique<PgStore>(slow ? link->Through(conninfo) : conninfo);
        if (Status ready = store->Recover(); !ready.ok()) {
            Die(ready.reason());
        }
    }
    std::unique_ptr<testing::StallingProxy> link;
    std::unique_ptr<PgStore> store;
};

void CountRoundTrips(benchmark::State& state, PgStore& store, std::size_t before) {
    state.counters["round_trips"] =
        static_cast<double>(store.connection().statementsSent() - before) /
        static_cast<double>(state.iterations());
}

void OpenBench(benchmark::State& state, const std::string& server, int members, bool slow) {
    Counter counter(server, members, slow);
    const std::size_t before = counter.store->connection().statementsSent();
    std::size_t more = 0;
    for (auto _ : state) {
        Result<std::unique_ptr<MemberFinder>> finder = counter.store->OpenMemberSearch();
        if (!finder.ok()) {
            state.SkipWithError(finder.reason().c_str());
            return;
        }
        const Result<MemberMatches> everyone = (*finder)->Find("", kRowsShown, kMoreCountedAtMost);
        if (!everyone.ok() || everyone->shown.size() != kRowsShown) {
            state.SkipWithError("the first list is not whole");
            return;
        }
        more = everyone->more;
    }
    CountRoundTrips(state, *counter.store, before);
    state.SetLabel(std::to_string(more) + " more");
}

void KeystrokeBench(benchmark::State& state, const std::string& server, int members, bool slow,
                    std::string typed) {
    Counter counter(server, members, slow);
    Result<std::unique_ptr<MemberFinder>> finder = counter.store->OpenMemberSearch();
    if (!finder.ok()) {
        state.SkipWithError(finder.reason().c_str());
        return;
    }
    const std::size_t before = counter.store->connection().statementsSent();
    std::string found;
    for (auto _ : state) {
        const Result<MemberMatches> matches =
            (*finder)->Find(typed, kRowsShown, kMoreCountedAtMost);
        if (!matches.ok()) {
            state.SkipWithError(matches.reason().c_str());
            return;
        }
        found = std::to_string(matches->shown.size()) + " shown, " + std::to_string(matches->more) +
                (matches->moreBeyond ? "+" : "") + " more";
    }
    CountRoundTrips(state, *counter.store, before);
    state.SetLabel(found);
}

// The keystrokes: one digit and a phone's prefix match every member; a phone's last four digits
// and part of a card a few; six digits of the prefix a tenth; a surname a tenth, a full name a
// two-hundredth; in pinyin one initial matches most names, two initials a few, a whole syllable and
// an initial a twentieth, whole syllables fewer; and a text that matches nobody.
struct Keystroke {
    const char* label;
    const char* typed;
};
constexpr Keystroke kKeystrokes[] = {
    {"one_digit", "1"},        {"phone_prefix", "139"},
    {"phone_tail", "5678"},    {"card_part", "88899"},
    {"six_digits", "139000"},  {"surname", "王"},
    {"full_name", "王伟"},     {"one_initial", "w"},
    {"two_initials", "wj"},    {"syllable_and_initial", "wangw"},
    {"syllables", "zhangjie"}, {"nobody", "xyzzy"},
};

std::vector<int> Sizes() {
    std::vector<int> sizes;
    const char* named = std::getenv("KEPPORA_BENCH_MEMBERS");
    std::istringstream list(named != nullptr ? named : "100000,1000000");
    for (std::string size; std::getline(list, size, ',');) {
        sizes.push_back(std::stoi(size));
    }
    return sizes;
}

}  // namespace
}  // namespace keppora::bench

int main(int argc, char** argv) {
    using namespace keppora::bench;
    keppora::KeepFreedMemoryForReuse();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const char* named = std::getenv("KEPPORA_BENCH_PG");
    if (named == nullptr) {
        Die("KEPPORA_BENCH_PG names no server: run scripts/pg-search-bench.sh");
    }
    const std::string server = named;
    for (const int members : Sizes()) {
        MakeShop(server, members);
        for (const bool slow : {false, true}) {
            const std::string where = std::to_string(members) + (slow ? "/link_20ms" : "/direct");
            benchmark::RegisterBenchmark(("PgSearchOpen/" + where).c_str(), OpenBench, server,
                                         members, slow)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            for (const Keystroke& key : kKeystrokes) {
                benchmark::RegisterBenchmark(
                    ("PgSearchKeystroke/" + where + "/" + key.label).c_str(), KeystrokeBench,
                    server, members, slow, std::string(key.typed))
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
