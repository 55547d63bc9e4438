#!/usr/bin/env bash
# Times bringing a large shop's folder into a database, on a throwaway local server that flushes
# to disk as a shop's does, and says how much memory the import took (/usr/bin/time -v):
#   the benchmarks' shop: 100 000 members, each with a history file, and 1 000 000 ledger lines;
#   a ledger of about 200 MB (5 000 000 lines) beside 1 000 members.
# Builds the release program and the shop maker of the bench preset first.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench --target keppora keppora_make_shop >/dev/null
work=$(mktemp -d /tmp/keppora-import-bench.XXXXXX)
server=/tmp/keppora-import-server-$$  # the server runs as postgres: not inside the private folder
trap 'bash scripts/pg-test-server.sh stop "$server"; rm -rf "$work"' EXIT
conninfo=$(KEPPORA_PG_FSYNC=on bash scripts/pg-test-server.sh start "$server")

import() {  # NAME MEMBERS LINES
    local folder=$work/$1
    build/bench/tools/keppora_make_shop "$folder" "$2" "$3"
    psql -q "$conninfo" -c "DROP DATABASE IF EXISTS $1" -c "CREATE DATABASE $1"
    build/bench/src/keppora --database "$conninfo dbname=$1" --init >/dev/null
    echo "== $1: $2 members, $3 ledger lines, ledger $(du -m "$folder/账目明细.txt" | cut -f1) MB"
    /usr/bin/time -v build/bench/src/keppora --database "$conninfo dbname=$1" \
        --import-folder "$folder" 2>&1 |
        grep -E '已导入|Elapsed \(wall|Maximum resident|User time|System time' | sed 's/^\t//'
}

import benchshop 100000 1000000
import bigledger 1000 5000000
