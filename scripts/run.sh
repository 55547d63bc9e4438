#!/usr/bin/env bash
# Installs what is missing, builds, and starts Keppora. Its files (vip.ini, the history files
# and 账目明细.txt) live beside the program: build/release/src/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release --target keppora
exec build/release/src/keppora
