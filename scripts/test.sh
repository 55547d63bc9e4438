#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, runs every test, then builds the
# Debian package, checks it, installs it and runs the installed program's --version and --help.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests
cmake --preset ci
cmake --build --preset ci
ctest --preset ci
bash scripts/check-package.sh
