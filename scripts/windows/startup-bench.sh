#!/usr/bin/env bash
# Start-up of keppora.exe under Wine against a bare Qt dialog (tools/bare_dialog.cpp) built and
# run the same way: the time from starting each to its visible sign-in dialog on a virtual X
# display, as keppora_time_to_window (a Linux tool, built with the Linux tests) sees Wine map the
# window. Alternately, RUNS times each after one run of each to warm Wine and the disk cache;
# prints every pair, each one's median and the ratio of the medians.
#
#   bash scripts/windows/startup-bench.sh [RUNS]        (default 20)
#
# Needs the Windows build (scripts/windows/package.sh) and the Linux tests' build (build/ci).
set -euo pipefail
cd "$(dirname "$0")/../.."
runs="${1:-20}"
bash scripts/install-missing.sh xvfb xauth

stage=$(realpath build/windows/stage/Keppora)
bare=$(realpath build/windows/tools/keppora_bare_dialog.exe)
timer=$(realpath build/ci/tools/keppora_time_to_window)
for program in "$stage/keppora.exe" "$bare" "$timer"; do
    [ -e "$program" ] || { echo "missing $program: build it first" >&2; exit 1; }
done
work="$(mktemp -d)"
# The bare dialog uses the same Qt libraries, plugins and texts as the program.
cp "$bare" "$stage/keppora_bare_dialog.exe"
trap 'rm -f "$stage/keppora_bare_dialog.exe"; rm -rf "$work"' EXIT
mkdir "$work/data"
{
    printf '[999999]\r\n密码=1234\r\n'
    for card in $(seq 8880001 8881000); do
        printf '[%s]\r\n姓名=张三\r\n手机=138%08d\r\n积分=%d\r\n' "$card" "$card" $((card % 977))
    done
} | iconv -f UTF-8 -t GBK >"$work/data/vip.ini"

export stage timer work runs
export run="$PWD/scripts/windows/wine-run.sh"
xvfb-run -a -s "-screen 0 1024x768x24" bash -euo pipefail -c '
    data="Z:${work//\//\\}\\data"
    time_to() { "$timer" "请输入管理密码" "$run" "$@"; }
    bare() { time_to "$stage/keppora_bare_dialog.exe"; }
    keppora() { time_to "$stage/keppora.exe" --data-dir "$data"; }
    bare >/dev/null
    keppora >/dev/null
    echo "run  bare_ms  keppora_ms"
    for i in $(seq 1 "$runs"); do
        echo "$i $(bare) $(keppora)"
    done
' | tee "$work/times"

median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
bare_ms="$(tail -n +2 "$work/times" | awk '{ print $2 }' | median)"
keppora_ms="$(tail -n +2 "$work/times" | awk '{ print $3 }' | median)"
echo "medians of $runs runs under Wine: bare dialog $bare_ms ms, keppora.exe $keppora_ms ms," \
    "ratio $(awk -v k="$keppora_ms" -v b="$bare_ms" 'BEGIN { printf "%.2f", k / b }')"
