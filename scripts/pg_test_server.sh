#!/usr/bin/env bash
# A throw-away PostgreSQL 15 server for the tests and benchmarks.
#
#   scripts/pg_test_server.sh start DIR   creates a cluster, starts it on a free loopback
#                                         port (127.0.0.1 only, unix socket beside the
#                                         data), creates the test database and prints the
#                                         VELTRANA_PG_* variables as export lines (also
#                                         written to DIR/env)
#   scripts/pg_test_server.sh stop DIR    stops that server and removes its data
#
# Use: eval "$(scripts/pg_test_server.sh start "$dir")"; ...; scripts/pg_test_server.sh stop "$dir"
# Run as root, the server runs as the postgres user.
# PG_LISTEN_ADDRESS=A listens on A instead of 127.0.0.1 and lets in, without a password,
# the hosts of A's own subnets: only for an address inside a network namespace of the
# caller's own, started there with ip netns exec.
set -euo pipefail

PG_BIN=${PG_BIN:-/usr/lib/postgresql/15/bin}
PG_USER_NAME=veltrana
PG_DATABASE_NAME=veltrana_test
PG_LISTEN_ADDRESS=${PG_LISTEN_ADDRESS:-127.0.0.1}

usage() {
    echo "usage: $0 start|stop DIR" >&2
    exit 2
}

[ $# -eq 2 ] || usage
command=$1
dir=$2

# Runs a command as the owner of the cluster.
as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

# A port that nothing listens on now; start retries when it is taken meanwhile.
pick_port() {
    local port
    for _ in $(seq 1 50); do
        port=$((20000 + RANDOM % 30000))
        if ! ss -ltnH "sport = :$port" 2>/dev/null | grep -q .; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

start() {
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    if [ -e "$dir/cluster" ]; then
        echo "pg_test_server: $dir already holds a server" >&2
        exit 1
    fi
    # The cluster lives in DIR itself when its owner can reach it there, else in a fresh
    # folder below /tmp that DIR/cluster names.
    local root=$dir
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres: "$dir"
        if ! runuser -u postgres -- test -w "$dir"; then
            root=$(mktemp -d /tmp/veltrana-pg.XXXXXX)
            chown postgres: "$root"
        fi
    fi
    echo "$root" >"$dir/cluster"

    as_owner "$PG_BIN/initdb" -D "$root/data" -U "$PG_USER_NAME" --auth=trust -E UTF8 \
        --locale=C >"$dir/initdb.log" 2>&1 || {
        cat "$dir/initdb.log" >&2
        exit 1
    }
    if [ "$PG_LISTEN_ADDRESS" != 127.0.0.1 ]; then
        echo "host all all samenet trust" >>"$root/data/pg_hba.conf"
    fi

    local port="" started=0
    for _ in $(seq 1 10); do
        port=$(pick_port) || break
        if as_owner "$PG_BIN/pg_ctl" -D "$root/data" -l "$root/server.log" -w -t 30 \
            -o "-p $port -k $root -c listen_addresses=$PG_LISTEN_ADDRESS" start >/dev/null 2>&1; then
            started=1
            break
        fi
    done
    if [ "$started" -ne 1 ]; then
        echo "pg_test_server: the server did not start" >&2
        cat "$root/server.log" >&2 || true
        exit 1
    fi

    as_owner "$PG_BIN/createdb" -h "$root" -p "$port" -U "$PG_USER_NAME" "$PG_DATABASE_NAME"

    {
        echo "export VELTRANA_PG_PORT=$port"
        echo "export VELTRANA_PG_USER=$PG_USER_NAME"
        echo "export VELTRANA_PG_DATABASE=$PG_DATABASE_NAME"
        echo "export VELTRANA_PG_SOCKET_DIR=$root"
    } >"$dir/env"
    cat "$dir/env"
}

stop() {
    [ -f "$dir/cluster" ] || exit 0
    local root
    root=$(cat "$dir/cluster")
    if [ -d "$root/data" ]; then
        as_owner "$PG_BIN/pg_ctl" -D "$root/data" -m fast -w stop >/dev/null 2>&1 || true
    fi
    if [ "$root" != "$dir" ]; then
        rm -rf "$root"
    fi
    rm -f "$dir/cluster"
}

case "$command" in
start) start ;;
stop) stop ;;
*) usage ;;
esac
