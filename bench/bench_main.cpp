#include <benchmark/benchmark.h>

#include "platform/memory.h"

// The benchmarks run with the allocator set up as the program sets it up.
int main(int argc, char** argv) {
    keppora::KeepFreedMemoryForReuse();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
