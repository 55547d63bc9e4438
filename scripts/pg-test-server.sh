#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests: `start DIR` makes a cluster in DIR that listens
# only on a Unix socket in DIR (no TCP) and prints its connection string; `stop DIR` stops it
# and removes DIR; `pause DIR` and `resume DIR` stop and start it again, keeping its data.
# Run as root (as CI does), the server runs as the unprivileged user postgres. The tests' server
# does not flush to disk (fsync=off); KEPPORA_PG_FSYNC=on makes one that does, as a shop's does,
# for measuring speed. KEPPORA_PG_PORT=N makes it listen on 127.0.0.1:N as well (for programs
# that cannot reach a Unix socket: keppora.exe under Wine).
set -euo pipefail

action=${1:?usage: pg-test-server.sh start|stop|pause|resume DIR}
dir=${2:?usage: pg-test-server.sh start|stop|pause|resume DIR}
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
listen="-c listen_addresses=''"
if [ -n "${KEPPORA_PG_PORT:-}" ]; then
    listen="-c listen_addresses=127.0.0.1 -c port=$KEPPORA_PG_PORT"
fi

as_server_user() {
    if [ "$(id -u)" = 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

case "$action" in
    start)
        bash "$0" stop "$dir"  # what a killed run left behind
        mkdir -p "$dir"
        if [ "$(id -u)" = 0 ]; then chown postgres: "$dir"; fi
        as_server_user "$bin/initdb" --pgdata="$dir/data" --username=postgres --auth=trust \
            --encoding=UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1
        as_server_user "$bin/pg_ctl" --pgdata="$dir/data" --log="$dir/server.log" --wait \
            --options="$listen -c unix_socket_directories='$dir' -c fsync=${KEPPORA_PG_FSYNC:-off}" \
            start >/dev/null
        echo "host=$dir${KEPPORA_PG_PORT:+ port=$KEPPORA_PG_PORT} user=postgres dbname=postgres"
        ;;
    stop)
        if [ -d "$dir/data" ]; then
            as_server_user "$bin/pg_ctl" --pgdata="$dir/data" --mode=immediate --wait stop \
                >/dev/null 2>&1 || true
        fi
        rm -rf "$dir"
        ;;
    pause)
        as_server_user "$bin/pg_ctl" --pgdata="$dir/data" --mode=fast --wait stop >/dev/null
        ;;
    resume)
        as_server_user "$bin/pg_ctl" --pgdata="$dir/data" --log="$dir/server.log" --wait \
            --options="$listen -c unix_socket_directories='$dir' -c fsync=${KEPPORA_PG_FSYNC:-off}" \
            start >/dev/null
        ;;
    *)
        echo "usage: pg-test-server.sh start|stop|pause|resume DIR" >&2
        exit 2
        ;;
esac
