#!/usr/bin/env bash
# Runs the database store's benchmarks on a throwaway local server, started and stopped here.
# Builds the bench preset first. Arguments go to the benchmark (e.g. --benchmark_repetitions=3).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench --target keppora_pg_bench
server=/tmp/keppora-pg-bench-$$
trap 'bash scripts/pg-test-server.sh stop "$server"' EXIT
KEPPORA_BENCH_PG=$(bash scripts/pg-test-server.sh start "$server") \
    build/bench/bench/keppora_pg_bench "$@"
