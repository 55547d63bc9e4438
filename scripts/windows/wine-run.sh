#!/usr/bin/env bash
# Runs a Windows program under Wine, as the Windows build's tests and tools run theirs: in a Wine
# prefix of Keppora's own (made on first use, in the background of nothing: no dialogs, no
# downloads), with the cross compiler's runtime libraries (libstdc++, libgcc, winpthreads) and
# the folders in KEPPORA_WINE_PATH (separated by ':') on the program's path, and Wine's own chatter silenced.
# Usage: wine-run.sh PROGRAM.exe [ARGUMENT...]
set -euo pipefail
export WINEPREFIX=${KEPPORA_WINEPREFIX:-${KEPPORA_WINDOWS_CACHE:-$HOME/.cache/keppora-windows}/wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer, no desktop integration asked for.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
# A Unix path as Wine sees it: on drive Z:, which is the root.
windows_path() { local p="Z:$1"; echo "${p//\//\\}"; }
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot --init >/dev/null 2>&1 || true
    wineserver --wait || true
fi
path="$(windows_path "$runtime");$(windows_path /usr/x86_64-w64-mingw32/lib)"
IFS=: read -r -a extra <<<"${KEPPORA_WINE_PATH:-}"
for folder in "${extra[@]}"; do
    path="$path;$(windows_path "$folder")"
done
export WINEPATH="$path"
exec wine "$@"
