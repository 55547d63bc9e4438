#!/usr/bin/env bash
# Starts Keppora on a virtual X display with a throwaway member file (password 1234), tries a
# wrong password, signs in, and saves PNGs of the password dialog, the wrong-password message
# and the main window into the folder given (default shots/).
# KEPPORA_BINARY names a program already built; otherwise the release build is made.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-shots}")"

packages=(xvfb xauth imagemagick xdotool fonts-noto-cjk)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

binary="${KEPPORA_BINARY:-}"
if [ -z "$binary" ]; then
    bash scripts/install-deps.sh
    cmake --preset release
    cmake --build --preset release --target keppora
    binary=build/release/src/keppora
fi

# The program keeps its files beside itself, so it runs as a copy in a folder of its own.
run_dir="$(mktemp -d)"
trap 'rm -rf "$run_dir"' EXIT
cp "$binary" "$run_dir/keppora"
printf '[999999]\r\n\xC3\xDC\xC2\xEB=1234\r\n' >"$run_dir/vip.ini"  # 密码 in GBK
mkdir -p "$out"

export run_dir out
xvfb-run -a -s "-screen 0 1024x768x24" bash -euo pipefail -c '
    shoot() { sleep 0.5; import -window "$1" "$out/$2"; echo "saved $out/$2"; }
    find_window() { timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -n 1; }

    "$run_dir/keppora" &
    program=$!
    trap "kill $program 2>/dev/null || true" EXIT

    dialog=$(find_window "^请输入管理密码$")
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 50 "12"
    xdotool mousemove --window "$dialog" 260 100 click 1
    message=$(find_window "^提示$")
    shoot "$message" wrong-password.png
    xdotool windowfocus --sync "$message" key Return

    # The click gave the button the focus: click into the box, after the text it kept.
    xdotool mousemove --window "$dialog" 280 56 click 1
    xdotool type --delay 50 "34"
    shoot "$dialog" password-dialog.png
    xdotool mousemove --window "$dialog" 260 100 click 1

    main=$(find_window "^Keppora$")
    sleep 1.5  # the clock shows the time from its first tick on
    shoot "$main" main-window.png
'
