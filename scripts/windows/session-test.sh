#!/usr/bin/env bash
# The Windows package as a shop gets it, under Wine on a virtual X display (Xvfb):
#   1. a fresh Wine prefix, Chinese fonts for Wine's own title bars;
#   2. keppora-setup-<version>.exe /S: the program, its libraries and the Start-menu entry land in
#      Program Files\Keppora;
#   3. keppora.exe on a folder holding a shop's files (GBK, CR LF): the password, a card looked
#      up, 50 points added, F8 takes them back; the same keys, on a copy of the folder, for the
#      Linux build; every file both leave must be the same bytes, but for the moment's time
#      stamps (当前时间：…), which each wrote from its own clock and which are compared by shape;
#   4. keppora.exe --help and --version at a console, and a data folder it may not write;
#   5. the database commands (--init, --import-folder of the folder it sold on, --check,
#      --export-folder) on a throwaway server over TCP, the export compared with the Linux
#      build's;
#   6. the uninstaller /S: the program goes, the shop's files stay.
# Screenshots of keppora.exe under Wine go to SHOTS (default build/windows/shots).
# Usage: session-test.sh INSTALLER LINUX_KEPPORA
set -euo pipefail
export LANG=C.UTF-8  # window titles matched as UTF-8
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
installer=$(realpath "${1:?usage: session-test.sh INSTALLER LINUX_KEPPORA}")
linux_keppora=$(realpath "${2:?usage: session-test.sh INSTALLER LINUX_KEPPORA}")
shots=$(realpath -m "${SHOTS:-$repo/build/windows/shots}")

bash "$repo/scripts/install-missing.sh" xvfb xauth xdotool imagemagick fonts-noto-cjk e2fsprogs

work=$(mktemp -d /tmp/keppora-wine-session-XXXXXX)
trap 'WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
export KEPPORA_WINEPREFIX="$work/prefix"
wine_run() { bash "$here/wine-run.sh" "$@"; }
windows_path() { local p="Z:$1"; echo "${p//\//\\}"; }
mkdir -p "$shots"

echo "== a fresh prefix, and the installer run silently"
wine_run reg add 'HKCU\Software\Wine\Fonts\Replacements' /v SimSun /d "Noto Sans CJK SC" /f >/dev/null
wine_run reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Microsoft YaHei" /d "Noto Sans CJK SC" /f >/dev/null
wine_run "$installer" /S
installed="$work/prefix/drive_c/Program Files/Keppora"
for file in keppora.exe keppora-database.dll Qt6Core.dll plugins/platforms/qwindows.dll \
    translations/qtbase_zh_CN.qm licenses/许可.txt uninstall.exe; do
    [ -f "$installed/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
shortcut=$(find "$work/prefix/drive_c/ProgramData" -name '会员积分.lnk' | head -n 1)
[ -n "$shortcut" ] || { echo "no Start-menu entry 会员积分" >&2; exit 1; }
echo "installed into Program Files\\Keppora, with the Start-menu entry 会员积分"

echo "== a shop's files"
shop="$work/shop"
mkdir -p "$shop"
{
    printf '[999999]\r\n密码=1234\r\n'
    printf '[8880123]\r\n姓名=张三\r\n手机=13800001234\r\n积分=100\r\n'
    printf '[8880124]\r\n姓名=李四\r\n手机=13912345678\r\n积分=260\r\n'
} | iconv -f UTF-8 -t GBK >"$shop/vip.ini"
printf '老顾客+100积分 \r\n' | iconv -f UTF-8 -t GBK >"$shop/8880123.txt"
printf '50  当前时间：2026年12月13日9时0分0秒\r\n' | iconv -f UTF-8 -t GBK >"$shop/账目明细.txt"
cp -a "$shop" "$work/windows"
cp -a "$shop" "$work/linux"

# The same steps for both programs: the password and a click on 登陆, card 8880123, 50 points,
# then F8 and yes.
session() {
    local program_pid=$1 name=$2
    find_window() {
        local found
        found=$(timeout "${2:-60}" xdotool search --sync --onlyvisible --name "$1" | head -n 1) ||
            true
        if [ -z "$found" ]; then
            import -window root "$shots/no-window.png"
            echo "no window $1 within ${2:-60} s; the screen is in $shots/no-window.png" >&2
            return 1
        fi
        echo "$found"
    }
    shoot() { [ "$name" = windows ] && { sleep 0.7; import -window "$1" "$shots/$name-$2.png"; }; true; }
    # A fresh prefix's first start builds Wine's font cache: minutes on a busy machine.
    dialog=$(find_window "^请输入管理密码$" 300)
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 80 "1234"
    shoot "$dialog" sign-in
    xdotool mousemove --window "$dialog" 260 100 click 1  # 登陆: Enter does not sign in
    main=$(find_window "^Keppora$")
    xdotool windowfocus --sync "$main"
    sleep 1.5
    xdotool type --delay 80 "123"
    xdotool key Return
    sleep 1
    shoot "$main" main-window
    xdotool type --delay 80 "50"
    xdotool key Return
    sold=$(find_window "^成功$")
    shoot "$sold" sold
    xdotool windowfocus --sync "$sold" key Return
    sleep 0.5
    xdotool windowfocus --sync "$main" key F8
    question=$(find_window "^撤销$")
    shoot "$question" take-back
    xdotool windowfocus --sync "$question" key alt+y
    taken=$(find_window "^成功$")
    xdotool windowfocus --sync "$taken" key Return
    sleep 0.5
    if [ "$name" = windows ]; then
        xdotool windowfocus --sync "$main" key alt+F4  # Wine closes the window, as Windows does
    else
        kill -TERM "$program_pid"  # no window manager here to close it; every file is written
    fi
    for _ in $(seq 1 100); do
        kill -0 "$program_pid" 2>/dev/null || return 0
        sleep 0.1
    done
    echo "the program did not end" >&2
    kill "$program_pid" 2>/dev/null || true
    return 1
}
# xvfb-run is a POSIX shell script, which drops exported bash functions: the session is handed
# over as a file.
{
    declare -p shots
    declare -f session
} >"$work/session.sh"

echo "== the same steps on keppora.exe under Wine and on the Linux build"
# The installer's Wine session ends first: a program started while it lingers would wait for a
# desktop that has no display.
WINEPREFIX="$work/prefix" wineserver --wait
xvfb-run -a -s "-screen 0 1024x768x24" bash -euo pipefail -c '
    source "'"$work"'/session.sh"
    "'"$here"'/wine-run.sh" "'"$installed"'/keppora.exe" --data-dir "'"$(windows_path "$work/windows")"'" &
    session $! windows
    XDG_CONFIG_HOME="'"$work"'/config" "'"$linux_keppora"'" --data-dir "'"$work/linux"'" &
    session $! linux
'

echo "== the files both left"
stamp='当前时间：[0-9]*年[0-9]*月[0-9]*日[0-9]*时[0-9]*分[0-9]*秒'
same=0
for file in $(cd "$work/linux" && find . -type f ! -name '.keppora.lock' | sort); do
    left="$work/linux/$file" right="$work/windows/$file"
    if [ ! -f "$right" ]; then
        echo "only the Linux build wrote $file"; same=1; continue
    fi
    if cmp -s "$left" "$right"; then
        echo "same bytes: $file"
    elif cmp -s <(iconv -f GBK -t UTF-8 "$left" | sed "s/$stamp/当前时间：@/g") \
        <(iconv -f GBK -t UTF-8 "$right" | sed "s/$stamp/当前时间：@/g"); then
        echo "same bytes but the time stamps: $file"
    else
        echo "DIFFERENT: $file"; diff <(xxd "$left") <(xxd "$right") | head -n 10; same=1
    fi
done
for file in $(cd "$work/windows" && find . -type f ! -name '.keppora.lock' | sort); do
    [ -f "$work/linux/$file" ] || { echo "only keppora.exe wrote $file"; same=1; }
done
grep -q "$(printf '+50积分' | iconv -f UTF-8 -t GBK)" "$work/windows/8880123.txt" ||
    { echo "the sale is not in the history" >&2; same=1; }
[ "$same" = 0 ] || { echo "keppora.exe and the Linux build left different files" >&2; exit 1; }

echo "== at a console, and a data folder it may not write"
wine_run "$installed/keppora.exe" --version | tee "$work/version"
grep -q Keppora "$work/version"
wine_run "$installed/keppora.exe" --help >"$work/help"
grep -q -- '--data-dir' "$work/help"
mkdir -p "$work/readonly"
cp "$shop/vip.ini" "$work/readonly/"
# No one may make a file there: not by its mode (root passes by that), so by the immutable
# attribute.
chattr +i "$work/readonly"
status=0
WINEPREFIX="$work/prefix" wineserver --wait  # as above: the console runs' session ends first
xvfb-run -a bash -c '
    "$1" "$2" --data-dir "$3" >"$4" 2>&1 &
    program=$!
    box=$(timeout 120 xdotool search --sync --onlyvisible --name "^提示$" | head -n 1) || true
    if [ -z "$box" ]; then
        import -window root "$5/no-window.png"
        echo "no message 提示 within two minutes; the screen is in $5/no-window.png" >&2
        kill $program
        exit 99
    fi
    import -window "$box" "$5/windows-unwritable-folder.png"
    xdotool windowfocus --sync "$box" key Return
    wait $program
' refusal "$here/wine-run.sh" "$installed/keppora.exe" "$(windows_path "$work/readonly")" \
    "$work/readonly.out" "$shots" || status=$?
chattr -i "$work/readonly"
[ "$status" != 99 ] || exit 1
[ "$status" != 0 ] || { echo "a folder it may not write was used" >&2; exit 1; }
grep -q "不能在文件夹" "$work/readonly.out" || { cat "$work/readonly.out" >&2; exit 1; }
echo "a data folder it may not write: refused, with the reason ($(grep -o '不能在文件夹[^：]*' "$work/readonly.out" | head -n 1))"

echo "== the database commands, on a throwaway server that keppora.exe reaches over TCP"
port=$((20000 + RANDOM % 20000))
server=/tmp/keppora-wine-server-$$  # the server runs as postgres: not inside a private folder
KEPPORA_PG_PORT=$port bash "$repo/scripts/pg-test-server.sh" start "$server" >/dev/null
trap 'bash "$repo/scripts/pg-test-server.sh" stop "$server"; WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
database="host=127.0.0.1 port=$port user=postgres dbname=postgres"
wine_run "$installed/keppora.exe" --database "$database" --init
wine_run "$installed/keppora.exe" --database "$database" --import-folder "$(windows_path "$work/windows")"
wine_run "$installed/keppora.exe" --database "$database" --check
wine_run "$installed/keppora.exe" --database "$database" --export-folder "$(windows_path "$work/exported-windows")"
"$linux_keppora" --database "$database" --export-folder "$work/exported-linux"
diff -r "$work/exported-windows" "$work/exported-linux" ||
    { echo "keppora.exe and the Linux build exported different files" >&2; exit 1; }
echo "the folder exported by keppora.exe is the Linux build's, byte for byte"

echo "== the uninstaller, silently: the program goes, the shop's files stay"
cp "$shop/vip.ini" "$installed/vip.ini"  # a shop that keeps its files beside the program
wine_run "$installed/uninstall.exe" /S
sleep 3  # the uninstaller runs a copy of itself from the temporary folder
[ ! -f "$installed/keppora.exe" ] || { echo "keppora.exe was not removed" >&2; exit 1; }
cmp "$shop/vip.ini" "$installed/vip.ini" || { echo "the shop's vip.ini was touched" >&2; exit 1; }
[ -z "$(find "$work/prefix/drive_c/ProgramData" -name '会员积分.lnk')" ] ||
    { echo "the Start-menu entry stayed" >&2; exit 1; }
echo "uninstalled; the vip.ini beside the program stayed"
echo "every step passed; screenshots in $shots"
