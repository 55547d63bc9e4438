#!/usr/bin/env bash
# Installs the Debian packages that building and running Keppora need, if missing; with
# --tests also those the tests, the benchmarks and the package check need.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    cmake ninja-build g++                # build tools
    qt6-base-dev                         # Qt 6 Core, Gui and Widgets, with moc and uic
    qt6-qpa-plugins                      # Qt's platform plugins, to open windows
    qt6-translations-l10n                # Qt's own texts in Chinese (确定 on message boxes)
    fonts-noto-cjk                       # Chinese characters on screen
    zlib1g-dev                           # deflate for the .xlsx exports' zip archive
    unicode-data bzip2                   # the Unihan readings (bzip2-compressed) the build makes
                                         # the pinyin table of 查找会员 from
    libpq-dev pkgconf                    # libpq, the client of the PostgreSQL store, found
                                         # with pkg-config
    libssl-dev                           # OpenSSL's libcrypto (scrypt): the hash of the
                                         # password a counter keeps to sign in while its
                                         # server is away; the Windows build has it too
)
if [ "${1:-}" = "--tests" ]; then
    packages+=(
        libgtest-dev libbenchmark-dev    # logic tests and benchmarks (Qt Test comes with Qt)
        unzip                            # the tests read the written workbooks back
        postgresql postgresql-contrib    # a throwaway server for the database store's tests
        time                             # /usr/bin/time -v: the import's memory, measured
    )
fi
bash scripts/install-missing.sh "${packages[@]}"
