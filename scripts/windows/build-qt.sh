#!/usr/bin/env bash
# Builds what the Windows build of Keppora links, from Debian's own source packages, once per
# machine, into a cache folder that later runs reuse:
#   qt/       Qt 6 (Core, Gui, Widgets, PrintSupport) for x86_64-w64-mingw32, shared (LGPL-3)
#   openssl/  OpenSSL's libcrypto and libssl, shared (Apache-2.0)
#   libpq/    PostgreSQL's client library, shared, with OpenSSL for TLS (PostgreSQL licence)
# Nothing is downloaded but Debian's source packages, through a deb-src entry made from this
# machine's own apt sources. Each part is rebuilt only when its stamp is missing.
# Usage: build-qt.sh [--openssl-only] [CACHE]
#   CACHE defaults to $KEPPORA_WINDOWS_CACHE, else ~/.cache/keppora-windows. --openssl-only
#   builds OpenSSL alone: all the core's tests need (the offline store's password hash).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
only_openssl=false
if [ "${1:-}" = --openssl-only ]; then
    only_openssl=true
    shift
fi
cache=${1:-${KEPPORA_WINDOWS_CACHE:-$HOME/.cache/keppora-windows}}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
jobs=${KEPPORA_JOBS:-$(nproc)}
toolchain="$repo/cmake/mingw-w64-x86_64.cmake"
triplet=x86_64-w64-mingw32

log() { printf '%s build-qt: %s\n' "$(date +%T)" "$*" >&2; }

bash "$here/install-tools.sh"

# The source packages, fetched once into the cache.
fetch_source() {
    local package=$1
    local dir="$cache/source/$package"
    if [ ! -f "$dir/.fetched" ]; then
        bash "$here/deb-src-entry.sh"
        rm -rf "$dir" && mkdir -p "$dir"
        log "fetching Debian's source of $package"
        # The newest version first; a mirror that lists a version it no longer serves (a
        # security update just replaced) is no reason to stop, so the next one is tried.
        local version fetched=false
        for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -rV); do
            if (cd "$dir" && apt-get source -q "$package=$version" >fetch.log 2>&1); then
                fetched=true
                break
            fi
            find "$dir" -mindepth 1 -maxdepth 1 ! -name fetch.log -exec rm -rf {} +
        done
        if [ "$fetched" != true ]; then
            tail -n 20 "$dir/fetch.log" >&2
            exit 1
        fi
        echo "$package $version" >"$dir/.version"
        touch "$dir/.fetched"
    fi
    # The unpacked tree: the one folder apt-get source made.
    find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

build_qt() {
    [ -f "$cache/qt/.built" ] && return 0
    local source build
    source=$(fetch_source qt6-base)
    build="$cache/build/qt"
    rm -rf "$build" "$cache/qt" && mkdir -p "$build"
    log "configuring Qt (log: $build/configure.log)"
    # Only the modules the program uses; the third-party code Qt bundles, which Debian's
    # tarball keeps; no tablet events, since the tarball drops wintab. direct2d stays on:
    # PrintSupport's Windows print engine needs it whenever directwrite is on.
    (cd "$build" && nice -n 19 "$source/configure" -prefix "$cache/qt" \
        -xplatform win32-g++ -qt-host-path /usr -release -shared \
        -nomake examples -nomake tests -no-opengl -no-dbus -no-icu \
        -no-feature-network -no-feature-sql -no-feature-testlib -no-feature-xml \
        -no-feature-concurrent -no-feature-tabletevent \
        -qt-pcre -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz \
        -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >configure.log 2>&1) || {
        tail -n 40 "$build/configure.log" >&2
        exit 1
    }
    log "building Qt with $jobs jobs (log: $build/build.log)"
    (cd "$build" && nice -n 19 cmake --build . --parallel "$jobs" >build.log 2>&1) || {
        grep -m 20 -B 2 -A 10 'error' "$build/build.log" >&2 || tail -n 40 "$build/build.log" >&2
        exit 1
    }
    (cd "$build" && cmake --install . >install.log 2>&1)
    # What the licence notices name: the source and how it was configured.
    cp "$cache/source/qt6-base/.version" "$cache/qt/source-version.txt"
    cp "$build/config.opt" "$cache/qt/configure-options.txt"
    # The licence notices the installer ships.
    mkdir -p "$cache/qt/licenses"
    cp "$source/LICENSES/LGPL-3.0-only.txt" "$source/LICENSES/GPL-3.0-only.txt" \
        "$cache/qt/licenses/" 2>/dev/null || cp -r "$source/LICENSES/." "$cache/qt/licenses/"
    rm -rf "$build"
    touch "$cache/qt/.built"
    log "Qt is in $cache/qt"
}

build_openssl() {
    [ -f "$cache/openssl/.built" ] && return 0
    local source
    source=$(fetch_source openssl)
    log "building OpenSSL (log: $cache/build/openssl.log)"
    rm -rf "$cache/openssl" "$cache/build/openssl" && mkdir -p "$cache/build"
    cp -a "$source" "$cache/build/openssl"
    (cd "$cache/build/openssl" && nice -n 19 ./Configure mingw64 shared no-tests \
        no-engine no-legacy --cross-compile-prefix=$triplet- --prefix="$cache/openssl" \
        --libdir=lib CC=gcc-posix CXX=g++-posix &&
        nice -n 19 make -j"$jobs" build_sw && make install_sw) >"$cache/build/openssl.log" 2>&1 || {
        tail -n 40 "$cache/build/openssl.log" >&2
        exit 1
    }
    cp "$source/LICENSE.txt" "$cache/openssl/LICENSE.txt"
    cp "$cache/source/openssl/.version" "$cache/openssl/source-version.txt"
    rm -rf "$cache/build/openssl"
    touch "$cache/openssl/.built"
}

build_libpq() {
    [ -f "$cache/libpq/.built" ] && return 0
    local source build
    source=$(fetch_source postgresql-15)
    build="$cache/build/libpq"
    log "building libpq (log: $build.log)"
    rm -rf "$cache/libpq" "$build" && mkdir -p "$build"
    # libpq's own pieces only: the port and common code it is made of, then the library.
    (cd "$build" && nice -n 19 "$source/configure" --host=$triplet --prefix="$cache/libpq" \
        CC=$triplet-gcc-posix --without-readline --without-zlib --without-icu \
        --with-ssl=openssl --with-includes="$cache/openssl/include" \
        --with-libraries="$cache/openssl/lib" &&
        nice -n 19 make -j"$jobs" -C src/include &&
        nice -n 19 make -j"$jobs" -C src/common &&
        nice -n 19 make -j"$jobs" -C src/port &&
        nice -n 19 make -j"$jobs" -C src/interfaces/libpq &&
        make -C src/include install && make -C src/interfaces/libpq install) >"$build.log" 2>&1 || {
        tail -n 40 "$build.log" >&2
        exit 1
    }
    cp "$source/COPYRIGHT" "$cache/libpq/COPYRIGHT"
    cp "$cache/source/postgresql-15/.version" "$cache/libpq/source-version.txt"
    rm -rf "$build"
    touch "$cache/libpq/.built"
}

build_openssl
if [ "$only_openssl" = false ]; then
    build_qt
    build_libpq
fi
log "done: $cache"
