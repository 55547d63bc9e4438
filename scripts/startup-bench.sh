#!/usr/bin/env bash
# Start-up against a bare Qt dialog (tools/bare_dialog.cpp): the time from starting each
# program to its visible sign-in dialog on a virtual X display (Xvfb, no window manager), as
# keppora_time_to_window sees the window mapped. The two run alternately, RUNS times each after
# one run of each to warm the disk cache, so a busy moment of a shared machine falls on both;
# prints every pair, then each one's median and the ratio of the medians.
#
#   bash scripts/startup-bench.sh [RUNS]        (default 40)
#
# Keppora starts on a data folder of 1 000 members with a password, as a shop's counter
# starts. BUILD names a build folder that holds the three programs (src/keppora, and
# tools/keppora_bare_dialog and tools/keppora_time_to_window, built with the tests); otherwise
# they are built in the bench preset's, optimised as a shop builds the program.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-40}"

bash scripts/install-missing.sh xvfb xauth

build="${BUILD:-}"
if [ -z "$build" ]; then
    bash scripts/install-deps.sh --tests
    cmake --preset bench >/dev/null
    cmake --build --preset bench --target keppora keppora_bare_dialog keppora_time_to_window
    build=build/bench
fi
build="$(realpath "$build")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/data" "$work/config" "$work/runtime"
# The password 1234, then 1 000 members, in GBK with CR LF as a shop's member file holds them.
{
    printf '[999999]\r\n密码=1234\r\n'
    for card in $(seq 8880001 8881000); do
        printf '[%s]\r\n姓名=张三\r\n手机=138%08d\r\n积分=%d\r\n' "$card" "$card" $((card % 977))
    done
} | iconv -f UTF-8 -t GBK >"$work/data/vip.ini"

export build work runs
xvfb-run -a -s "-screen 0 1024x768x24" env \
    XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" bash -euo pipefail -c '
    time_to() { "$build/tools/keppora_time_to_window" "请输入管理密码" "$@"; }
    bare() { time_to "$build/tools/keppora_bare_dialog"; }
    keppora() { time_to "$build/src/keppora" --data-dir "$work/data"; }
    bare >/dev/null
    keppora >/dev/null
    echo "run  bare_ms  keppora_ms"
    for run in $(seq 1 "$runs"); do
        echo "$run $(bare) $(keppora)"
    done
' | tee "$work/times"

median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
bare="$(tail -n +2 "$work/times" | awk '{ print $2 }' | median)"
keppora="$(tail -n +2 "$work/times" | awk '{ print $3 }' | median)"
echo "medians of $runs runs: bare dialog $bare ms, Keppora $keppora ms," \
    "ratio $(awk -v k="$keppora" -v b="$bare" 'BEGIN { printf "%.2f", k / b }')"
