// Finding a member without the card on a large member file: opening the search (reading and
// listing every member), to set beside ReadFloorBench, and each keystroke's filtering.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "member_file_fixture.h"
#include "store/folder/folder_store.h"

namespace keppora::bench {
namespace {

constexpr std::size_t kRowsShown = 200;

// The same members with their sections in another order, as in a shop that did not hand its
// cards out in turn: the repeated cards are then found with a hash table.
const StorePaths& ShuffledRunDirectoryWith(int cards) {
    static std::map<int, StorePaths> made;
    auto [it, added] = made.try_emplace(cards);
    if (added) {
        const std::string bytes = MemberFileBytes(cards);
        std::vector<std::string_view> sections;
        for (std::size_t begin = 0; begin < bytes.size();) {
            const std::size_t next = bytes.find("\r\n[", begin);
            const std::size_t end = next == std::string::npos ? bytes.size() : next + 2;
            sections.push_back(std::string_view(bytes).substr(begin, end - begin));
            begin = end;
        }
        std::shuffle(sections.begin(), sections.end(), std::mt19937(cards));
        std::string shuffled;
        for (const std::string_view section : sections) {
            shuffled.append(section);
        }
        const std::string folder = Folder().path() + "/shuffled-" + std::to_string(cards);
        std::filesystem::create_directory(folder);
        it->second = MakeStorePaths(folder);
        WriteFileOrExit(it->second.iniPath, shuffled);
    }
    return it->second;
}

void OpenMemberSearch(benchmark::State& state, const StorePaths& paths) {
    FolderStore store(paths.dataFolder);
    for (auto _ : state) {
        Result<std::unique_ptr<MemberFinder>> search = store.OpenMemberSearch();
        if (!search.ok()) {
            state.SkipWithError(search.reason().c_str());
            break;
        }
        benchmark::DoNotOptimize(search);
    }
}

void OpenMemberSearchBench(benchmark::State& state) {
    OpenMemberSearch(state, RunDirectoryWith(static_cast<int>(state.range(0))));
}

void OpenShuffledMemberSearchBench(benchmark::State& state) {
    OpenMemberSearch(state, ShuffledRunDirectoryWith(static_cast<int>(state.range(0))));
}

// One keystroke: the whole text typed so far, filtered anew.
void FindMembersBench(benchmark::State& state, std::string_view typed) {
    FolderStore store(RunDirectoryWith(static_cast<int>(state.range(0))).dataFolder);
    const Result<std::unique_ptr<MemberFinder>> search = store.OpenMemberSearch();
    if (!search.ok()) {
        state.SkipWithError(search.reason().c_str());
        return;
    }
    std::size_t matched = 0;
    for (auto _ : state) {
        const MemberMatches matches = *(*search)->Find(typed, kRowsShown, kMoreCountedAtMost);
        matched = matches.shown.size() + matches.more;
        benchmark::DoNotOptimize(matches);
    }
    state.SetLabel(std::to_string(matched) + " matched");
}

// The keystrokes: the empty box lists everyone; one digit matches most members; a phone's last
// four digits and part of a card number match a few; a surname matches a tenth, a full name
// fewer; no GBK name may match a letter by its second byte. In pinyin, one initial matches many
// names, three initials a full name; whole syllables and initials mixed match a few.
struct Keystroke {
    const char* label;
    std::string_view typed;
};
constexpr Keystroke kKeystrokes[] = {
    {"empty", ""},
    {"one_digit", "5"},
    {"phone_tail", "6789"},
    {"card_part", "88899"},
    {"surname", "王"},
    {"full_name", "王秀英"},
    {"letter", "a"},
    {"pinyin_initial", "w"},
    {"pinyin_initials", "wxy"},
    {"pinyin_syllables", "zhangxiuy"},
};

const bool kKeystrokesRegistered = [] {
    for (const Keystroke& keystroke : kKeystrokes) {
        const std::string name = std::string("FindMembersBench/") + keystroke.label;
        benchmark::RegisterBenchmark(name.c_str(), FindMembersBench, keystroke.typed)
            ->Arg(100000)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}();

}  // namespace
}  // namespace keppora::bench

BENCHMARK(keppora::bench::OpenMemberSearchBench)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(keppora::bench::OpenShuffledMemberSearchBench)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
