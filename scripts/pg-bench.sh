#!/usr/bin/env bash
# Runs the database store's benchmarks on a throwaway local server that flushes to disk as a
# shop's does (fsync on), started and stopped here, then times the same writes as one sale with
# pgbench (bench/pgbench_sale.sql) on the same server and shop. Builds the bench preset first.
# Arguments go to the benchmark (e.g. --benchmark_repetitions=3). KEPPORA_PG_FSYNC=off measures
# a server that does not flush, as the tests' does.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench --target keppora_pg_bench
server=/tmp/keppora-pg-bench-$$
trap 'bash scripts/pg-test-server.sh stop "$server"' EXIT
conninfo=$(KEPPORA_PG_FSYNC=${KEPPORA_PG_FSYNC:-on} bash scripts/pg-test-server.sh start "$server")
KEPPORA_BENCH_PG=$conninfo build/bench/bench/keppora_pg_bench "$@"

bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
echo
echo "pgbench, the same writes as one sale in one transaction (2000 of them):"
"$bin/pgbench" -n -c 1 -t 2000 -M prepared -f bench/pgbench_sale.sql \
    -h "$server" -U postgres keppora_bench 2>&1 | grep -E 'latency average|tps'
