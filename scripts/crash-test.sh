#!/usr/bin/env bash
# Kills a process in a tight loop of sales KILLS times, at random moments, on one data folder of
# 1 000 members, then lets the next start recover and checks that every sale whose points are
# stored has its history line and its ledger line, once each, and that no line is cut short.
# Usage: crash-test.sh SALE_LOOP_PROGRAM [KILLS [CARDS]]
set -euo pipefail

program="$1"
kills="${2:-300}"
cards="${3:-1000}"
folder="$(mktemp -d /tmp/keppora-crash-XXXXXX)"
found="$folder.found"
trap 'rm -rf "$folder" "$found"' EXIT

"$program" make "$folder" "$cards"
for ((round = 1; round <= kills; round++)); do
    "$program" sell "$folder" "$round" >>"$found" &
    seller=$!
    # Somewhere in the first 0 to 300 ms of sales: the first ones, after a recovery, too.
    sleep "0.$(printf '%03d' $((RANDOM % 300)))"
    kill -9 "$seller" 2>/dev/null || { echo "the seller ended by itself" >&2; exit 1; }
    wait "$seller" 2>/dev/null || true
done
echo "killed $kills times during sales; $(grep -c . "$found" || true) of the kills left a journal" \
    "behind, finished or dropped by the next start"
"$program" check "$folder"
