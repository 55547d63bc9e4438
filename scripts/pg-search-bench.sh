#!/usr/bin/env bash
# Times 查找会员 on a database of 100 000 and of 1 000 000 members (bench/pg_search_bench.cpp),
# directly and through a link with a 20 ms round trip, on a throwaway local server that flushes
# to disk as a shop's does (fsync on), started and stopped here. Builds the bench preset's target
# first. Filling the million members takes some minutes. Arguments go to the benchmark (e.g.
# --benchmark_repetitions=3); KEPPORA_BENCH_MEMBERS=100000 measures the smaller shop alone.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench --target keppora_pg_search_bench
server=/tmp/keppora-pg-search-bench-$$
trap 'bash scripts/pg-test-server.sh stop "$server"' EXIT
conninfo=$(KEPPORA_PG_FSYNC=${KEPPORA_PG_FSYNC:-on} bash scripts/pg-test-server.sh start "$server")
KEPPORA_BENCH_PG=$conninfo build/bench/bench/keppora_pg_search_bench "$@"
