// Reading and writing one item of a large member file, beside the least any reader or writer
// of that file must do: read the whole file and find the section with a plain byte search;
// write the whole file to a temporary, flush it and rename it into place.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "member_file_fixture.h"
#include "store/folder/member_file.h"

namespace keppora::bench {
namespace {

std::string ReadWhole(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    fstat(descriptor, &info);
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = read(descriptor, bytes.data() + filled, bytes.size() - filled);
        if (got <= 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    close(descriptor);
    bytes.resize(filled);
    return bytes;
}

void SetSizeLabel(benchmark::State& state) {
    state.SetLabel(std::to_string(std::filesystem::file_size(
                       MemberFilePath(static_cast<int>(state.range(0))))) +
                   " bytes");
}

// What a look-up does: read the file once and find the card's items.
void ReadMemberBench(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    const StorePaths& paths = RunDirectoryWith(cards);
    const std::string card = CardNearTheEnd(cards);
    for (auto _ : state) {
        const Result<MemberFile> members = ReadMemberFile(paths);
        Member member = members->Find(card);
        benchmark::DoNotOptimize(member);
    }
    SetSizeLabel(state);
}

void ReadFloorBench(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    const std::string& path = MemberFilePath(cards);
    std::string header = "[";
    header.append(CardNearTheEnd(cards)).append("]");
    for (auto _ : state) {
        const std::string bytes = ReadWhole(path);
        std::size_t found = std::string_view(bytes).find(header);
        benchmark::DoNotOptimize(found);
    }
    SetSizeLabel(state);
}

// What a sale does to the member file: lock, read, change one item, write, let go.
void WriteMemberItemBench(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    const StorePaths& paths = RunDirectoryWith(cards);
    const std::string card = CardNearTheEnd(cards);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;  // two values in turn, so that every write changes the file
        Result<MemberFileWriter> writer = MemberFileWriter::Open(paths);
        if (!writer.ok()) {
            state.SkipWithError(writer.reason().c_str());
            break;
        }
        const MemberItem points{kPointsKey, flip ? "1000" : "1001"};
        const Status status = writer->Save(card, {&points, 1});
        if (!status.ok()) {
            state.SkipWithError(status.reason().c_str());
            break;
        }
    }
    SetSizeLabel(state);
}

void WriteFloorBench(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    const std::string& path = MemberFilePath(cards);
    const std::string bytes = ReadWhole(path);
    const std::string temp = path + ".floor";
    for (auto _ : state) {
        const int descriptor = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t count = write(descriptor, bytes.data() + written, bytes.size() - written);
            if (count <= 0) {
                break;
            }
            written += static_cast<std::size_t>(count);
        }
        const bool ok = written == bytes.size() && fsync(descriptor) == 0 &&
                        close(descriptor) == 0 && rename(temp.c_str(), path.c_str()) == 0;
        if (!ok) {
            state.SkipWithError("floor write failed");
            break;
        }
    }
    SetSizeLabel(state);
}

}  // namespace
}  // namespace keppora::bench

BENCHMARK(keppora::bench::ReadMemberBench)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(keppora::bench::ReadFloorBench)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(keppora::bench::WriteMemberItemBench)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(keppora::bench::WriteFloorBench)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
