#!/usr/bin/env bash
# Times a sale typed ahead in the counter's window through a link with a 300 ms round trip
# (bench/type_ahead_bench.cpp), on a throwaway local server started and stopped here. Builds
# the bench preset's target first. Arguments go to the benchmark (e.g.
# --benchmark_repetitions=3).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench --target keppora_type_ahead_bench
server=/tmp/keppora-pg-type-ahead-$$
trap 'bash scripts/pg-test-server.sh stop "$server"' EXIT
conninfo=$(bash scripts/pg-test-server.sh start "$server")
KEPPORA_BENCH_PG=$conninfo build/bench/bench/keppora_type_ahead_bench "$@"
