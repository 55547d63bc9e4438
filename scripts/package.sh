#!/usr/bin/env bash
# Builds the Debian package build/package/keppora_<version>_<arch>.deb from a Release build,
# installing what is missing first. Can be run again at any time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# dpkg-shlibdeps (dpkg-dev) and file find the libraries the program links; strip is binutils.
bash scripts/install-missing.sh dpkg-dev file binutils

# Debian's own compiler and linker flags, with every hardening feature.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
compile_flags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
link_flags="$(dpkg-buildflags --get LDFLAGS)"

# Its own build folder, so the development builds keep their settings. Only the program and its
# database module are built: installing does not build every target first, and the tests are
# not wanted here.
build=build/package
cmake --preset release -B "$build" \
    -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$compile_flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$link_flags" \
    -DCMAKE_MODULE_LINKER_FLAGS="$link_flags" \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
    -DBUILD_TESTING=OFF
cmake --build "$build" --target keppora keppora_database

rm -f "$build"/keppora_*.deb
(cd "$build" && cpack -G DEB)
ls "$build"/keppora_*.deb
