#!/usr/bin/env bash
# Installs the Debian packages that building and running Keppora need, if missing; with
# --tests also those the tests and benchmarks need.
set -euo pipefail

packages=(
    cmake ninja-build g++                # build tools
    qt6-base-dev                         # Qt 6 Core, Gui and Widgets, with moc and uic
    qt6-qpa-plugins                      # Qt's platform plugins, to open windows
    qt6-translations-l10n                # Qt's own texts in Chinese (确定 on message boxes)
    fonts-noto-cjk                       # Chinese characters on screen
)
if [ "${1:-}" = "--tests" ]; then
    packages+=(
        libgtest-dev libbenchmark-dev    # logic tests and benchmarks (Qt Test comes with Qt)
    )
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
echo "Installing: ${missing[*]}"
"${apt[@]}" update -q
"${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"
