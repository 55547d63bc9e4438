#!/usr/bin/env bash
# Runs the database store's benchmarks on a throwaway local server that flushes to disk as a
# shop's does (fsync on), started and stopped here, then times a sale against pgbench doing the
# same writes (bench/pgbench_sale.sql) on the same server and shop, alternately. Builds the bench
# preset first.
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
# A sale against pgbench doing the same writes as one sale in one transaction
# (bench/pgbench_sale.sql), 2 000 of each, alternately, so that the disk's moods fall on both:
# a flush's time varies more from one minute to the next than the two differ.
echo
echo "A sale (ms), the program against pgbench, alternately:"
programs=() scripts=()
for round in 1 2 3 4 5; do
    program=$(KEPPORA_BENCH_PG=$conninfo build/bench/bench/keppora_pg_bench \
        --benchmark_filter='PgSaleBench' --benchmark_format=csv 2>/dev/null |
        awk -F, '/PgSaleBench/ { print $3 }')
    script=$("$bin/pgbench" -n -c 1 -t 2000 -M prepared -f bench/pgbench_sale.sql \
        -h "$server" -U postgres keppora_bench 2>&1 | awk '/latency average/ { print $4 }')
    echo "round $round: program $program, pgbench $script"
    programs+=("$program") scripts+=("$script")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
program=$(median "${programs[@]}") script=$(median "${scripts[@]}")
echo "medians: program $program ms, pgbench $script ms," \
    "ratio $(awk -v p="$program" -v s="$script" 'BEGIN { printf "%.2f", p / s }')"
