#!/usr/bin/env bash
# Installs what is missing, builds, and starts Keppora on your own data folder,
# ~/.local/share/Keppora: never inside build/, which a clean build would delete.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release --target keppora
data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/Keppora"
mkdir -p "$(dirname "$data_dir")"
mkdir -p -m 700 "$data_dir"
exec build/release/src/keppora --data-dir "$data_dir"
