#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Keppora need, if missing.
set -euo pipefail

packages=(
    cmake ninja-build g++                # build tools
    qt6-base-dev                         # Qt 6 Core, Widgets and Test, with moc and uic
    qt6-translations-l10n                # Qt's own texts in Chinese (确定 on message boxes)
    libgtest-dev libbenchmark-dev        # logic tests and benchmarks
    fonts-noto-cjk                       # Chinese characters on screen
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
