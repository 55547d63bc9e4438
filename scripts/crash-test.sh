#!/usr/bin/env bash
# Kills a process in a tight loop of sales KILLS times, at random moments, on one data folder of
# 1 000 members, then lets the next start recover and checks that every sale whose points are
# stored has its history line and its ledger line, once each, and that no line is cut short.
# Then kills each kind of change (enrolment, addition, redemption, take-back, with values in
# blanks and quotes) after each of its steps, and checks that every kill left the change wholly
# made or wholly not made.
# Usage: crash-test.sh SALE_LOOP_PROGRAM [KILLS [CARDS [SEED]]]
# With KEPPORA_EMULATOR set (scripts/windows/wine-run.sh), the program is a Windows one, run
# under Wine: kill -9 ends the Windows process as abruptly as TerminateProcess would.
# The seed chooses the cards, the points and the moments of the kills; it is printed first, and
# given again it replays the same round (as far as the machine's timing lets a kill land alike).
set -euo pipefail

program="$1"
kills="${2:-300}"
cards="${3:-1000}"
seed="${4:-$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')}"
folder="$(mktemp -d /tmp/keppora-crash-XXXXXX)"
found="$folder.found"
trap 'rm -rf "$folder" "$folder.steps" "$found"' EXIT

emulator=()
folder_arg=$folder
if [ -n "${KEPPORA_EMULATOR:-}" ]; then
    emulator=("$KEPPORA_EMULATOR")
    folder_arg="Z:${folder//\//\\}"  # the same folder, as Wine names it
fi
run() { "${emulator[@]}" "$program" "$@"; }

echo "seed $seed (replay: $0 $program $kills $cards $seed)"
RANDOM=$seed
run make "$folder_arg" "$cards"
for ((round = 1; round <= kills; round++)); do
    "${emulator[@]}" "$program" sell "$folder_arg" "$RANDOM" >>"$found" &
    seller=$!
    if [ ${#emulator[@]} -gt 0 ]; then
        # Wine takes longer to start than the moments below: the seller's first sale is waited
        # for (its ledger line), so the kill still lands among sales.
        before=$(stat -c %s "$folder/账目明细.txt")
        for ((wait = 0; wait < 200; wait++)); do
            [ "$(stat -c %s "$folder/账目明细.txt")" != "$before" ] && break
            sleep 0.05
        done
    fi
    # Somewhere in the first 0 to 300 ms of sales: the first ones, after a recovery, too.
    sleep "0.$(printf '%03d' $((RANDOM % 300)))"
    kill -9 "$seller" 2>/dev/null || { echo "the seller ended by itself" >&2; exit 1; }
    wait "$seller" 2>/dev/null || true
done
echo "killed $kills times during sales; $(grep -c . "$found" || true) of the kills left a journal" \
    "behind, finished or dropped by the next start"
run check "$folder_arg"
run steps "$folder_arg.steps"
