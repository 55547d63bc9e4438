#!/usr/bin/env bash
# Starts Keppora on a virtual X display in a throwaway data folder and saves PNGs of what a
# shop sees into the folder given (default shots/): the first start, which sets the password
# 1234; then, with some members and ledger lines written in between, at the next start: a
# wrong password, the sign-in dialog, the main window, a sale of card 8880123 followed by F8's
# question to take it back, Ctrl+F's 查找会员 with the last four digits of a phone typed, and
# the 统计 window (Ctrl+T). Then 统计 of a chain on a throwaway database (two shops' counters,
# a fortnight of their sales), with one shop chosen. Then the main window of a counter whose database is out of reach:
# keppora_offline_stand (tests/app/support/offline_stand.cpp) opens the real main window on the
# same folder with a made-up offline state (three additions kept, two refused, each look-up
# answered with the card as last seen two hours before): a look-up with the offline status line,
# a kept addition, and the list of refused additions (F9).
# Last, keppora.exe under Wine, when the Windows package is built (scripts/windows/package.sh).
# KEPPORA_BINARY names a program already built; otherwise the release build is made.
# KEPPORA_OFFLINE_STAND names the stand already built; otherwise the bench build makes it.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-shots}")"

bash scripts/install-missing.sh xvfb xauth imagemagick xdotool fonts-noto-cjk postgresql

binary="${KEPPORA_BINARY:-}"
if [ -z "$binary" ]; then
    bash scripts/install-deps.sh
    cmake --preset release
    cmake --build --preset release --target keppora
    binary=build/release/src/keppora
fi
binary="$(realpath "$binary")"
stand="${KEPPORA_OFFLINE_STAND:-}"
if [ -z "$stand" ]; then
    bash scripts/install-deps.sh --tests
    cmake --preset bench
    cmake --build --preset bench --target keppora_offline_stand
    stand=build/bench/tests/keppora_offline_stand
fi
stand="$(realpath "$stand")"

data_dir="$(mktemp -d)"
chain_dir="$(mktemp -d)"
server=/tmp/keppora-shots-server-$$  # the server runs as postgres: not inside a private folder
trap 'rm -rf "$data_dir" "$chain_dir"; bash scripts/pg-test-server.sh stop "$server"' EXIT
mkdir -p "$out"

export binary stand data_dir chain_dir server out
xvfb-run -a -s "-screen 0 1024x768x24" bash -euo pipefail -c '
    shoot() { sleep 0.5; import -window "$1" "$out/$2"; echo "saved $out/$2"; }
    find_window() { timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -n 1; }

    # The first start: no member file yet.
    "$binary" --data-dir "$data_dir" &
    program=$!
    trap "kill $program 2>/dev/null || true" EXIT
    setup=$(find_window "^设置管理密码$")
    xdotool windowfocus --sync "$setup"
    xdotool type --delay 50 "1234"
    xdotool key Tab
    xdotool type --delay 50 "1234"
    shoot "$setup" first-start.png
    xdotool key Return
    find_window "^Keppora$" >/dev/null
    kill $program
    wait $program 2>/dev/null || true
    cp "$data_dir/vip.ini" "$chain_dir/vip.ini"  # the password alone, for the chain below
    # A member to sell to: 张三 with 100 points, in GBK.
    printf "[8880123]\r\n\xD0\xD5\xC3\xFB=\xD5\xC5\xC8\xFD\r\n\xCA\xD6\xBB\xFA=13800001234\r\n\xBB\xFD\xB7\xD6=100\r\n" \
        >>"$data_dir/vip.ini"
    # A few more: 刘洋, 李四 and 王芳 have 5678 in their phones, 陈静 has not.
    member() { printf "[%s]\r\n\xD0\xD5\xC3\xFB=%b\r\n\xCA\xD6\xBB\xFA=%s\r\n\xBB\xFD\xB7\xD6=%s\r\n" "$@"; }
    {
        member 8880318 "\xC1\xF5\xD1\xF3" 15905678321 80
        member 8880124 "\xC0\xEE\xCB\xC4" 13912345678 260
        member 8880031 "\xB3\xC2\xBE\xB2" 13700002468 1200
        member 8880200 "\xCD\xF5\xB7\xBC" 13600005678 35
    } >>"$data_dir/vip.ini"

    # Members and a month of point additions for the 统计 window, as the files of a shop hold
    # them: GBK, CR LF. The points of one member are no whole number; one entry is taken back
    # and one ledger line is unreadable.
    members=(
        "8880001 张伟 13800000001 1280" "8880002 王芳 13800000002 960"
        "8880003 李娜 13800000003 2450" "8880004 刘洋 13800000004 75"
        "8880005 陈静 13800000005 1830" "8880006 杨磊 13800000006 12.5"
        "8880007 赵敏 13800000007 640"  "8880008 黄勇 13800000008 3120"
        "8880009 周杰 13800000009 505"  "8880010 吴霞 13800000010 1190"
        "8880011 徐超 13800000011 880"  "8880012 孙丽 13800000012 20"
    )
    for member in "${members[@]}"; do
        read -r card name phone points <<<"$member"
        printf "[%s]\r\n姓名=%s\r\n手机=%s\r\n积分=%s\r\n" "$card" "$name" "$phone" "$points"
    done | iconv -f UTF-8 -t GBK >>"$data_dir/vip.ini"
    for ago in $(seq 29 -1 0); do
        day=$(date -d "-$ago days" +%Y年%-m月%-d日)
        for entry in $(seq 1 $(( (ago * 7) % 5 + 1 ))); do
            printf "%d  当前时间：%s%d时%d分%d秒\r\n" $(( (ago * 37 + entry * 53) % 120 + 10 )) \
                "$day" $(( 9 + entry )) $(( ago % 60 )) $(( entry * 7 % 60 ))
        done
        if [ "$ago" -eq 3 ]; then
            printf "%d  当前时间：%s18时0分0秒\r\n" -40 "$day"
        fi
    done | iconv -f UTF-8 -t GBK >>"$data_dir/账目明细.txt"
    printf "unreadable line\r\n" >>"$data_dir/账目明细.txt"

    # The next start asks for the password.
    "$binary" --data-dir "$data_dir" &
    program=$!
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
    # Focused as a window manager would, so the shot shows where the cursor starts.
    xdotool windowfocus --sync "$main"
    sleep 1.5  # the clock shows the time from its first tick on
    shoot "$main" main-window.png

    # A mistaken sale, and F8 to take it back.
    xdotool type --delay 50 "123"
    xdotool key Return
    xdotool type --delay 50 "1000"
    xdotool key Return
    sold=$(find_window "^成功$")
    xdotool windowfocus --sync "$sold" key Return
    xdotool windowfocus --sync "$main" key F8
    question=$(find_window "^撤销$")
    shoot "$question" take-back.png
    xdotool windowfocus --sync "$question" key Escape

    # A member without the card: Ctrl+F and the last four digits of the phone.
    xdotool windowfocus --sync "$main" key ctrl+f
    search=$(find_window "^查找会员$")
    xdotool windowfocus --sync "$search"
    xdotool type --delay 50 "5678"
    shoot "$search" find-member.png
    xdotool key Escape

    # The shop at a glance.
    xdotool windowfocus --sync "$main" key ctrl+t
    report=$(find_window "^统计$")
    shoot "$report" report-window.png
    kill $program
    wait $program 2>/dev/null || true

    # A chain on a database: the folder with its password and a few members imported, two shops
    # with a counter each, and a fortnight of their sales; 统计 then names the shops.
    conninfo=$(bash scripts/pg-test-server.sh start "$server")
    trap "kill $program 2>/dev/null || true; bash scripts/pg-test-server.sh stop $server" EXIT
    sql() { psql -q -v ON_ERROR_STOP=1 "$conninfo ${2:-}" -c "$1" >/dev/null; }
    sql "CREATE ROLE keppora_counter NOLOGIN"
    sql "CREATE ROLE counter_zongdian_1 LOGIN IN ROLE keppora_counter"
    sql "CREATE ROLE counter_xihu_1 LOGIN IN ROLE keppora_counter"
    for member in "${members[@]}"; do
        read -r card name phone points <<<"$member"
        printf "[%s]\r\n姓名=%s\r\n手机=%s\r\n积分=%s\r\n" "$card" "$name" "$phone" "${points%.*}"
    done | iconv -f UTF-8 -t GBK >>"$chain_dir/vip.ini"
    "$binary" --database "$conninfo" --init >/dev/null
    "$binary" --database "$conninfo" --import-folder "$chain_dir" >/dev/null
    "$binary" --database "$conninfo" --add-counter counter_zongdian_1 --shop 总店 >/dev/null
    "$binary" --database "$conninfo" --add-counter counter_xihu_1 --shop 西湖店 >/dev/null
    enrol() {  # CARD NAME PHONE OPENING, at 西湖店
        sql "SELECT keppora.keppora_enrol(gen_random_uuid(), '\''$1'\'', '\''$2'\'', '\''$3'\'', '\''$4'\'', '\'''\'')" \
            "user=counter_xihu_1"
    }
    enrol 8880101 林芳 13500001111 300
    enrol 8880102 何军 13500002222 120
    enrol 8880103 郑爽 13500003333 50
    # Two weeks of sales: the server stamps a sale with its own clock, so they are sent as
    # additions kept offline, which carry the time they were kept; the owner lets such times
    # reach that far back for a while.
    sql "UPDATE keppora.keppora_clock SET kept_offline = '\''30 days'\''"
    for ago in $(seq 13 -1 0); do
        for sale in 1 2 3; do
            counter=counter_zongdian_1
            if [ $(( (ago + sale) % 3 )) -eq 0 ]; then counter=counter_xihu_1; fi
            sql "SELECT keppora.keppora_add_kept(ARRAY[gen_random_uuid()::text],
                     ARRAY['\''888000$(( (ago * 5 + sale) % 9 + 1 ))'\''],
                     ARRAY['\''$(( (ago * 41 + sale * 29) % 150 + 20 ))'\''],
                     ARRAY[to_char(least(localtimestamp, now()::date - $ago + time '\''10:00'\''
                                   + $sale * interval '\''2 hours'\''), '\''YYYY-MM-DD HH24:MI:SS'\'')])" \
                "user=$counter"
        done
    done
    sql "UPDATE keppora.keppora_clock SET kept_offline = '\''7 days'\''"
    "$binary" --database "$conninfo user=counter_xihu_1" &
    program=$!
    dialog=$(find_window "^请输入管理密码$")
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 50 "1234"
    xdotool mousemove --window "$dialog" 260 100 click 1
    main=$(find_window "^Keppora$")
    xdotool windowfocus --sync "$main" key ctrl+t
    report=$(find_window "^统计$")
    xdotool mousemove --window "$report" 130 28 click 1  # the shop: 西湖店, after the chain
    sleep 0.5
    xdotool key Down Down Return
    shoot "$report" report-shop.png
    kill $program
    wait $program 2>/dev/null || true
    trap "kill $program 2>/dev/null || true" EXIT
    bash scripts/pg-test-server.sh stop "$server"

    # Offline: the same folder behind a made-up database out of reach.
    "$stand" "$data_dir" &
    program=$!
    dialog=$(find_window "^请输入管理密码$")
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 50 "1234"
    xdotool mousemove --window "$dialog" 260 100 click 1
    main=$(find_window "^Keppora$")
    xdotool windowfocus --sync "$main"
    xdotool type --delay 50 "123"
    xdotool key Return
    sleep 1.5  # the status line follows the clock
    shoot "$main" main-window-offline.png
    xdotool type --delay 50 "50"
    xdotool key Return
    kept=$(find_window "^成功$")
    shoot "$kept" offline-kept.png
    xdotool windowfocus --sync "$kept" key Return
    xdotool windowfocus --sync "$main" key F9
    refused=$(find_window "^未能加上的积分$")
    shoot "$refused" refused-list.png
    kill $program
'

# keppora.exe under Wine, installed from the Windows package when one was built
# (scripts/windows/package.sh): its sign-in, main window, sale, take-back question and the
# refusal of a folder it may not write, into the same folder.
installer=$(ls build/windows/keppora-setup-*.exe 2>/dev/null | head -n 1 || true)
if [ -n "$installer" ]; then
    SHOTS="$out" bash scripts/windows/session-test.sh "$installer" "$binary"
else
    echo "no Windows package in build/windows: bash scripts/windows/package.sh makes one"
fi
