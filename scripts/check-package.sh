#!/usr/bin/env bash
# Builds the Debian package and checks it as a user would get it: lintian, the desktop entry
# and the AppStream metainfo as shipped, then installs it with apt-get and runs the installed
# program's --version and --help, on a folder and on a database (through the database module),
# and checks the program links neither libpq nor Qt Charts. Stops at the first failure, with a
# non-zero exit.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/package.sh
bash scripts/install-missing.sh lintian desktop-file-utils appstream

debs=(build/package/keppora_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "expected one package, found: ${debs[*]}" >&2; exit 1; }
deb="$PWD/${debs[0]}"
version="$(dpkg-deb --field "$deb" Version)"

echo "== lintian $(basename "$deb")"
lintian --fail-on error "$deb"

# Validate the files inside the package, not their sources.
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb --extract "$deb" "$unpacked"

echo "== desktop-file-validate keppora.desktop"
desktop-file-validate "$unpacked/usr/share/applications/keppora.desktop"

echo "== appstreamcli validate --no-net cn.keppora.Keppora.metainfo.xml"
appstreamcli validate --no-net "$unpacked/usr/share/metainfo/cn.keppora.Keppora.metainfo.xml"

# --reinstall: a rebuilt package of the same version still replaces the installed one.
echo "== apt-get install $(basename "$deb")"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout=600 install --reinstall -y -q "$deb"

# The installed program must answer each option at once, exit 0 and print the expected text,
# without a display. The time limit turns a program that opens its window instead into a
# failure rather than a hang.
check_option() {
    local expected="$1" output status=0
    shift
    echo "== keppora $*"
    output="$(QT_QPA_PLATFORM=offscreen timeout 30 /usr/bin/keppora "$@" </dev/null)" \
        || status=$?
    echo "$output"
    if [ "$status" -eq 124 ]; then
        echo "keppora $* was still running after 30 s" >&2
        exit 1
    elif [ "$status" -ne 0 ]; then
        echo "keppora $* exited with $status" >&2
        exit 1
    elif [[ "$output" != *"$expected"* ]]; then
        echo "keppora $* did not print \"$expected\"" >&2
        exit 1
    fi
}

check_option "$version" --version
check_option --data-dir --help
# A database named: the installed database module describes it (no server is needed for that).
check_option "数据库 shop" --database "host=/nonexistent-keppora dbname=shop" --help
# The program itself links no libpq: only the module does. Nor Qt Charts, whose GPL the
# program's licence does not allow: 统计 draws its chart itself.
for library in libpq libQt6Charts; do
    if ldd /usr/bin/keppora | grep -q "$library"; then
        echo "/usr/bin/keppora links $library" >&2
        exit 1
    fi
done

echo "The package $(basename "$deb") passed every check."
