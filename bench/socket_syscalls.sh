#!/usr/bin/env bash
# System calls per recorded event of the whole recorder: SERVERS simulated RFID servers on
# loopback send EVENTS direct events each (RATE per second and connection, 0: as fast as
# the connection takes them); veltrana-recorder records them into its default SQLite3
# data source with grouped commits (GROUP_COMMIT_MS, default 100) and gets SIGTERM once
# every event is stored. The recorder runs under `perf stat` (system call tracepoints,
# counted in the kernel, all threads) and prints its CPU time and the calls per event, in
# all and for the calls of the receive path; STRACE=1 adds a run under `strace -c -f`
# with its table.
# Everything lives in a fresh temporary folder, removed at the end.
#   bash bench/socket_syscalls.sh [SERVERS] [EVENTS] [RATE]   (build dir: $BUILD)
set -u
servers=${1:-200}
events=${2:-2000}
rate=${3:-0}
build=${BUILD:-$(cd "$(dirname "$0")/.." && pwd)/build}
total=$((servers * events))
# Bounds of the run: no loop waits longer than these.
readonly kStartPolls=100 kStorePolls=1200 kPollSeconds=0.1
readonly kSyscallEvents='task-clock,raw_syscalls:sys_enter,syscalls:sys_enter_recvfrom,syscalls:sys_enter_ioctl,syscalls:sys_enter_epoll_wait,syscalls:sys_enter_epoll_ctl,syscalls:sys_enter_sendto,syscalls:sys_enter_pwrite64,syscalls:sys_enter_write,syscalls:sys_enter_read,syscalls:sys_enter_poll,syscalls:sys_enter_ppoll,syscalls:sys_enter_futex'

dir=$(mktemp -d /tmp/veltrana-syscalls.XXXXXX)
cleanup() {
    [ -n "${holder:-}" ] && kill "$holder" 2>/dev/null
    [ -n "${sim:-}" ] && wait "$sim" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT

# One run: the recorder under the command in "$@" (perf or strace), until every event is
# stored; prints the number of rows stored.
run_once() {
    local name=$1
    shift
    rm -rf "$dir/home" "$dir/run" "$dir/sim-in" "$dir/sim.out"
    mkdir -p "$dir/home" "$dir/run"
    chmod 700 "$dir/run"
    export HOME=$dir/home XDG_DATA_HOME=$dir/home/.local/share \
        XDG_CONFIG_HOME=$dir/home/.config XDG_RUNTIME_DIR=$dir/run \
        ODBCINI=$dir/home/.odbc.ini QT_QPA_PLATFORM=offscreen
    : >"$ODBCINI"
    mkdir -p "$XDG_CONFIG_HOME/Quessel & Zarn"
    printf '[Settings]\nGroupCommitMs=%s\n' "${GROUP_COMMIT_MS:-100}" \
        >"$XDG_CONFIG_HOME/Quessel & Zarn/Veltrana.ini"
    # The simulator ends when its standard input closes: a fifo held open for the run.
    mkfifo "$dir/sim-in"
    sleep 600 >"$dir/sim-in" &
    holder=$!
    "$build/tools/rfid-sim/rfid-sim" --servers "$servers" --direct "$events" --rate "$rate" \
        --quiet --duration 600000 <"$dir/sim-in" >"$dir/sim.out" 2>&1 &
    sim=$!
    for _ in $(seq $kStartPolls); do
        [ -s "$dir/sim.out" ] && break
        sleep $kPollSeconds
    done
    local ports
    ports=$(head -1 "$dir/sim.out" | cut -d' ' -f2-)
    {
        printf 'QZRD1\r\n'
        local n=1 port
        for port in $ports; do
            printf '127.0.0.1\t%s\t\t10\t2\tTor %s\t0x00\r\n' "$port" "$n"
            n=$((n + 1))
        done
    } >"$dir/bench.ini"
    "$@" "$build/veltrana-recorder" "$dir/bench.ini" >"$dir/$name.out" 2>&1 &
    local tracer=$!
    local database="" rows=0
    for _ in $(seq $kStorePolls); do
        sleep $kPollSeconds
        database=$(ls "$dir"/home/.local/share/Veltrana/*.db 2>/dev/null | head -1)
        [ -n "$database" ] || continue
        rows=$(sqlite3 "$database" "SELECT COUNT(*) FROM Events" 2>/dev/null || echo 0)
        [ "$rows" -ge "$total" ] && break
    done
    # The recorder is the tracer's child; the tracer ends with it and prints its counts.
    local program
    program=$(pgrep -P "$tracer")
    [ -n "$program" ] && kill -TERM "$program"
    wait "$tracer"
    kill "$holder" 2>/dev/null
    wait "$sim" 2>/dev/null
    holder="" sim=""
    echo "$rows"
}

echo "servers $servers, events each $events, rate ${rate}/s, grouped commits" \
    "${GROUP_COMMIT_MS:-100} ms"
rows=$(run_once perf perf stat -x, -e "$kSyscallEvents" -o "$dir/perf.csv" --)
echo "rows stored $rows of $total"
awk -F, -v rows="$rows" '
    $3 == "task-clock" {
        printf "  %-12s %12.0f ms     %8.3f us per event\n", "cpu", $1, rows ? $1 * 1000 / rows : 0
    }
    $3 ~ /sys_enter/ {
        name = $3; sub(/^.*sys_enter_?/, "", name); if (name == "") name = "all"
        printf "  %-12s %12d calls  %8.3f per event\n", name, $1, rows ? $1 / rows : 0
    }' "$dir/perf.csv"
if [ "${STRACE:-0}" = 1 ]; then
    rows=$(run_once strace strace -c -f -o "$dir/strace.txt")
    echo "under strace: rows stored $rows of $total"
    head -25 "$dir/strace.txt"
fi
