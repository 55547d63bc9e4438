#!/usr/bin/env bash
# Makes the Windows installer, build/windows/keppora-setup-<version>.exe: builds Qt, libpq and
# OpenSSL from Debian's source into the cache first when they are not there
# (scripts/windows/build-qt.sh), then keppora.exe and its database module, gathers them with the
# libraries they link, Qt's plugins and Chinese texts and the licence notices, and packs them
# with NSIS.
# Usage: package.sh   (KEPPORA_WINDOWS_CACHE names the cache; default ~/.cache/keppora-windows)
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)
export KEPPORA_WINDOWS_CACHE=${KEPPORA_WINDOWS_CACHE:-$HOME/.cache/keppora-windows}
cache=$KEPPORA_WINDOWS_CACHE

bash scripts/install-deps.sh              # the host's Qt tools and the pinyin table's data
bash scripts/windows/install-tools.sh
bash scripts/windows/build-qt.sh "$cache"

cmake --preset windows >/dev/null
cmake --build --preset windows --target keppora keppora_database keppora_bare_dialog

version=$(sed -n 's/^project(Keppora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
build=build/windows
stage=$build/stage/Keppora
rm -rf "$build/stage"
mkdir -p "$stage"/{plugins/platforms,plugins/styles,translations,licenses}

copy() { install -m 0644 "$@"; }
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
copy "$build/src/keppora.exe" "$build/src/keppora-database.dll" "$stage/"
copy "$cache"/qt/bin/Qt6{Core,Gui,Widgets,PrintSupport}.dll "$stage/"
copy "$cache/qt/plugins/platforms/qwindows.dll" "$stage/plugins/platforms/"
copy "$cache/qt/plugins/styles/qwindowsvistastyle.dll" "$stage/plugins/styles/"
copy "$cache/libpq/lib/libpq.dll" "$stage/"
copy "$cache"/openssl/bin/lib{crypto,ssl}-3-x64.dll "$stage/"
copy /usr/x86_64-w64-mingw32/lib/zlib1.dll /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll \
    "$runtime/libstdc++-6.dll" "$runtime/libgcc_s_seh-1.dll" "$stage/"
copy /usr/share/qt6/translations/qtbase_zh_CN.qm "$stage/translations/"
copy packaging/icons/keppora.ico "$stage/"
# Qt finds its plugins and texts beside the program, wherever it is installed.
printf '[Paths]\r\nPrefix=.\r\nPlugins=plugins\r\nTranslations=translations\r\n' >"$stage/qt.conf"

# The notices, in CR LF for Notepad.
notice() { sed 's/\r*$/\r/' "$1" >"$stage/licenses/$2"; }
notice packaging/windows/notices.txt 许可.txt
notice "$cache/qt/licenses/LGPL-3.0-only.txt" LGPL-3.0.txt
notice "$cache/qt/licenses/GPL-3.0-only.txt" GPL-3.0.txt
notice "$cache/qt/configure-options.txt" Qt编译选项.txt
notice "$cache/libpq/COPYRIGHT" PostgreSQL.txt
notice "$cache/openssl/LICENSE.txt" OpenSSL-Apache-2.0.txt
notice /usr/share/doc/libz-mingw-w64/copyright zlib.txt
notice /usr/share/doc/gcc-mingw-w64-base/copyright GCC运行库.txt
notice /usr/share/doc/mingw-w64-x86-64-dev/copyright mingw-w64.txt
notice packaging/copyright Unicode.txt

# The installer's list of files, and the uninstaller's, which removes exactly these.
(
    cd "$stage"
    find . -type d | sort | while read -r folder; do
        [ "$folder" = . ] && continue
        printf 'CreateDirectory "$INSTDIR\\%s"\n' "${folder#./}" | tr / '\\'
    done
    find . -type f | sort | while read -r file; do
        folder=$(dirname "${file#./}")
        [ "$folder" = . ] && folder="" || folder="\\$folder"
        printf 'SetOutPath "$INSTDIR%s"\nFile "%s"\n' "$(tr / '\\' <<<"$folder")" \
            "$repo/$stage/${file#./}"
    done
    echo 'SetOutPath "$INSTDIR"'
) >"$build/stage/install-files.nsh"
(
    cd "$stage"
    find . -type f | sort | while read -r file; do
        printf 'Delete "$INSTDIR\\%s"\n' "$(tr / '\\' <<<"${file#./}")"
    done
    find . -mindepth 1 -type d | sort -r | while read -r folder; do
        printf 'RMDir "$INSTDIR\\%s"\n' "$(tr / '\\' <<<"${folder#./}")"
    done
) >"$build/stage/uninstall-files.nsh"

installer="$repo/$build/keppora-setup-$version.exe"
makensis -V2 -DVERSION="$version" -DSTAGE="$repo/$stage" -DOUTFILE="$installer" \
    packaging/windows/keppora.nsi
echo "$installer"
