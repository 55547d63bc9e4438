#!/usr/bin/env bash
# Installs the Debian packages that building Keppora for Windows needs, if missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
packages=(
    g++-mingw-w64-x86-64-posix   # the cross compilers, with std::thread (winpthreads)
    dpkg-dev                     # dpkg-source, which apt-get source unpacks with
    xz-utils bzip2               # the source tarballs
    qt6-base-dev qt6-base-dev-tools  # the host Qt: moc, uic and rcc, for Qt's cross build too
    perl make                    # OpenSSL's and PostgreSQL's configure
    cmake ninja-build
    wine                         # runs the Windows programs: tests, the installer
    nsis                         # makensis, the installer
    googletest                   # GoogleTest's source, built for Windows with the tests
    libz-mingw-w64-dev           # zlib for Windows: the .xlsx exports, the queue's checksums
    pkgconf                      # finds libpq and OpenSSL in the cache
    unicode-data                 # the pinyin table's readings, for the Windows build too
    e2fsprogs                    # chattr: a data folder no one may write, in the session test
)
bash "$here/../install-missing.sh" "${packages[@]}"
