#!/usr/bin/env bash
# A folder sale against the same flushed writes done plainly (tools/sale_timing.cpp), under Wine
# with the Windows build, and beside it natively with the Linux build, on the same disk.
#   bash scripts/windows/sale-bench.sh [ROUNDS]      (default 300)
# Needs build/windows (or build/windows-core) and build/ci.
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-300}
# The release build when there is one (scripts/windows/package.sh), else the core tests' debug one.
windows=build/windows/tools/keppora_sale_timing.exe
[ -e "$windows" ] || windows=build/windows-core/tools/keppora_sale_timing.exe
linux=build/ci/tools/keppora_sale_timing
for program in "$windows" "$linux"; do
    [ -e "$program" ] || { echo "missing $program: build it first" >&2; exit 1; }
done
work=$(mktemp -d /tmp/keppora-sale-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
echo "keppora.exe's store under Wine:"
bash scripts/windows/wine-run.sh "$windows" "Z:${work//\//\\}\\windows" "$rounds"
echo "the Linux build:"
"$linux" "$work/linux" "$rounds"
