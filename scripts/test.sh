#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, runs every test, then builds the
# Debian package, checks it, installs it and runs the installed program's --version and --help.
# Then the core (platform, stores on a folder and offline, counter) cross-built for Windows and
# its tests run under Wine; the Windows package itself is scripts/windows/package.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests
cmake --preset ci
cmake --build --preset ci
ctest --preset ci
bash scripts/check-package.sh

bash scripts/windows/install-tools.sh
bash scripts/windows/build-qt.sh --openssl-only  # the offline store's password hash; cached
cmake --preset windows-core
cmake --build --preset windows-core
ctest --preset windows-core
