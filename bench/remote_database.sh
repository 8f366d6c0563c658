#!/usr/bin/env bash
# veltrana-recorder with its PostgreSQL server a delayed link away. The server runs in a
# network namespace of its own (10.200.0.1), the recorder and the simulator in a second one
# (10.200.0.2, the simulator on that namespace's loopback); the two are joined by a VDE hub
# and a wire filter that delays each direction by DELAY_MS +- JITTER_MS, uniformly (15 +- 5:
# a round trip of 30 +- 10 ms). Neither namespace has a route beyond that link, so nothing
# leaves the machine. SERVERS simulated servers deliver RATE events per second in all: the
# first half are class 1 (buffered events fetched every FETCH_S seconds, a third of the
# rate), the others class 2 (direct events). The recorder records for SECONDS seconds in
# each commit mode of MODES (GroupCommitMs, default "0 100": autocommit, then grouped).
# Prints the measured round trip (psql's time of SELECT 1), then per mode: the arrival and
# the stored rate after WARMUP_S seconds, the most journal entries waiting (the recorder's
# status, every second), the events waiting unread in the loopback connections, the
# class-1 fetch intervals in wall-clock time (the simulator's time of each fetch request),
# and the events the simulator sent beside the rows stored, the rows stored more than once
# (doubled) and the events missing, as bench/soak.sh counts them. The recorder's stop gets
# SIGTERM, and SIGKILL 120 s later as from its service unit. Everything it makes (namespaces, tap devices, processes, the temporary folder) is
# removed at its end, also when it fails; RDB_KEEP=1 keeps the folder with the logs.
#   bash bench/remote_database.sh [SECONDS] [SERVERS]     (build dir: $BUILD, default build)
# Run as root; needs vde2 (vde_switch, wirefilter), PostgreSQL 15 and psql.
set -u
# shellcheck source=bench/sim_accounting.sh
source "$(dirname "$0")/sim_accounting.sh"
seconds=${1:-120}
servers=${2:-50}
rate=${RATE:-75}
fetch_s=${FETCH_S:-10}
delay_ms=${DELAY_MS:-15}
jitter_ms=${JITTER_MS:-5}
warmup_s=${WARMUP_S:-15}
modes=${MODES:-0 100}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$source_dir/build}

readonly kDbAddress=10.200.0.1
readonly kRecorderAddress=10.200.0.2
readonly kPrefix=24
readonly kPgUser=veltrana
readonly kDataSource=remote
readonly kStopBoundS=120 # the service unit's TimeoutStopSec, after which SIGKILL comes
readonly kRoundTrips=40
readonly kStatusBoundS=5
readonly kEventLength=25 # bytes of one simulated event message
ns_db=vt-rdb-db-$$
ns_rec=vt-rdb-rec-$$
tap_db=vtdb$$
tap_rec=vtrec$$

if [ "$(id -u)" -ne 0 ]; then
    echo "remote_database: run as root (network namespaces)" >&2
    exit 2
fi
for tool in vde_switch wirefilter psql; do
    if ! command -v "$tool" >/dev/null; then
        echo "remote_database: $tool missing (apt-get install vde2 postgresql-client)" >&2
        exit 2
    fi
done
if [ ! -x "$build/veltrana-recorder" ] || [ ! -x "$build/tools/rfid-sim/rfid-sim" ]; then
    echo "remote_database: build veltrana-recorder and rfid-sim in $build first" >&2
    exit 2
fi

dir=$(mktemp -d /tmp/veltrana-rdb.XXXXXX)
echo "folder $dir"
pids=()          # every process this script started and has not reaped yet
namespaces=()    # the namespaces it made

# True while PID runs (a zombie that waits to be reaped does not).
alive() {
    local state
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)
    [ -n "$state" ] && [ "$state" != Z ]
}

# Ends PID (SIGTERM, SIGKILL after BOUND seconds) and reaps it; its exit code in $?.
end_process() {
    local pid=$1 bound=${2:-5} i
    kill -TERM "$pid" 2>/dev/null
    for ((i = 0; i < bound * 10; i++)); do
        alive "$pid" || break
        sleep 0.1
    done
    alive "$pid" && kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

forget_pid() {
    local kept=() p
    for p in "${pids[@]}"; do
        [ "$p" = "$1" ] || kept+=("$p")
    done
    pids=("${kept[@]}")
}

cleanup() {
    # A further signal must not cut the clean-up short.
    trap '' INT TERM
    trap - EXIT
    local p ns
    for p in "${pids[@]}"; do
        end_process "$p" 5
    done
    # Also after a failed start: the script's own clean-up removes what it made.
    if [ -d "$dir/pg" ]; then
        bash "$source_dir/scripts/pg_test_server.sh" stop "$dir/pg" >/dev/null 2>&1
    fi
    # Whatever still runs in the namespaces was started there by this script.
    for ns in "${namespaces[@]}"; do
        for p in $(ip netns pids "$ns" 2>/dev/null); do
            kill -KILL "$p" 2>/dev/null
        done
        ip netns del "$ns" 2>/dev/null # takes its tap device along
    done
    if [ "${RDB_KEEP:-0}" = 1 ]; then
        echo "kept $dir"
    else
        rm -rf "$dir"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits up to BOUND seconds for a command to succeed.
wait_for() {
    local bound=$1 i
    shift
    for ((i = 0; i < bound * 10; i++)); do
        "$@" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

fail() {
    echo "remote_database: $*" >&2
    exit 1
}

# --- the link: two namespaces, a tap each, a hub and a wire filter between them ---------
make_namespace() { # NAME TAP ADDRESS
    ip netns add "$1" || fail "cannot make namespace $1"
    namespaces+=("$1")
    if ! { ip -n "$1" link set lo up && ip -n "$1" tuntap add dev "$2" mode tap &&
        ip -n "$1" addr add "$3/$kPrefix" dev "$2" && ip -n "$1" link set "$2" up; }; then
        fail "cannot set up $2 in $1"
    fi
}
make_namespace "$ns_db" "$tap_db" "$kDbAddress"
make_namespace "$ns_rec" "$tap_rec" "$kRecorderAddress"

# The hub and the filter read commands from standard input and end when it closes: a
# fifo held open for the run.
mkfifo "$dir/link-in"
sleep infinity >"$dir/link-in" &
pids+=($!)
ip netns exec "$ns_rec" vde_switch --hub --tap "$tap_rec" --sock "$dir/switch" \
    <"$dir/link-in" >"$dir/switch.log" 2>&1 &
pids+=($!)
wait_for 10 test -S "$dir/switch/ctl" || fail "the VDE hub did not start: $(cat "$dir/switch.log")"
ip netns exec "$ns_db" wirefilter -v "$dir/switch:tap://$tap_db" \
    -d "${delay_ms}+${jitter_ms}U" <"$dir/link-in" >"$dir/wirefilter.log" 2>&1 &
pids+=($!)

# --- the database server, listening on its namespace's address --------------------------
pg_env=$(ip netns exec "$ns_db" env PG_LISTEN_ADDRESS="$kDbAddress" \
    bash "$source_dir/scripts/pg_test_server.sh" start "$dir/pg") || fail "PostgreSQL did not start"
eval "$pg_env"
pg_port=$VELTRANA_PG_PORT
pg_socket=$VELTRANA_PG_SOCKET_DIR

# psql over the delayed link, from the recorder's namespace.
remote_psql() {
    ip netns exec "$ns_rec" psql -X -q -A -t -h "$kDbAddress" -p "$pg_port" -U "$kPgUser" "$@"
}
# psql on the server's own socket, for the counts (not over the link).
local_psql() {
    psql -X -q -A -t -h "$pg_socket" -p "$pg_port" -U "$kPgUser" "$@"
}
wait_for 10 remote_psql -d "$VELTRANA_PG_DATABASE" -c "SELECT 1" >/dev/null ||
    fail "PostgreSQL not reached over the link: $(cat "$dir/wirefilter.log")"

# min, median and max of numbers on standard input, with FORMAT for each
summary() {
    sort -g | awk -v f="$1" '{ v[NR] = $1 } END {
        if (NR == 0) { print "none"; exit }
        printf f " / " f " / " f "\n", v[1], v[int((NR + 1) / 2)], v[NR] }'
}

round_trips=$({
    printf '%s\n' '\timing on'
    for ((i = 0; i < kRoundTrips; i++)); do echo 'SELECT 1;'; done
} | remote_psql -d "$VELTRANA_PG_DATABASE" | awk '/^Time:/ { print $2 }')
echo "link: ${delay_ms} +- ${jitter_ms} ms each way; round trip of SELECT 1 over it" \
    "(min / median / max of $kRoundTrips): $(summary '%.1f' <<<"$round_trips") ms"

# --- the servers -------------------------------------------------------------------------
class1=$((servers / 2))
class2=$((servers - class1))
# A third of the rate from the class-1 buffers, the rest direct.
refill=$(awk -v r="$rate" -v n="$class1" -v f="$fetch_s" 'BEGIN {
    x = n ? int(r / 3 / n * f + 0.5) : 0; print (x < 1 && n ? 1 : x) }')
direct_rate=$(awk -v r="$rate" -v n1="$class1" -v n2="$class2" -v b="$refill" -v f="$fetch_s" \
    'BEGIN { printf "%.4f", n2 ? (r - n1 * b / f) / n2 : 0 }')
echo "servers: $class1 of class 1 ($refill buffered events every ${fetch_s} s each)," \
    "$class2 of class 2 ($direct_rate direct events/s each); ${seconds} s per mode"

# The figure NAME of a status JSON (numbers only; NAME may be "outer":{..."inner").
status_figure() {
    grep -o "\"$2\":[0-9.e+-]*" <<<"$1" | head -1 | sed 's/.*://'
}

run_mode() {
    local gc=$1
    local m=$dir/mode-$gc database=veltrana_gc$gc
    mkdir -p "$m/home/.config/Quessel & Zarn" "$m/run"
    chmod 700 "$m/run"
    local -a mode_env=(HOME="$m/home" XDG_DATA_HOME="$m/home/.local/share"
        XDG_CONFIG_HOME="$m/home/.config" XDG_RUNTIME_DIR="$m/run"
        ODBCINI="$m/home/.odbc.ini" QT_QPA_PLATFORM=offscreen)
    local_psql -d "$VELTRANA_PG_DATABASE" -c "CREATE DATABASE $database" ||
        fail "cannot create $database"
    printf '[%s]\nDriver=PostgreSQL ANSI\nServername=%s\nPort=%s\nUsername=%s\nDatabase=%s\n' \
        "$kDataSource" "$kDbAddress" "$pg_port" "$kPgUser" "$database" >"$m/home/.odbc.ini"
    printf '[Settings]\nDataSource=%s\nGroupCommitMs=%s\n' "$kDataSource" "$gc" \
        >"$m/home/.config/Quessel & Zarn/Veltrana.ini"

    # The simulator ends when its standard input closes: a fifo held open for the run.
    mkfifo "$m/sim-in"
    sleep $((seconds + kStopBoundS + 60)) >"$m/sim-in" &
    local holder=$!
    pids+=("$holder")
    ip netns exec "$ns_rec" "$build/tools/rfid-sim/rfid-sim" --servers "$servers" \
        --buffered "$refill" --refill "$refill" --direct 1000000000 --rate "$direct_rate" \
        --recv-times --sample-ms 5 --duration $(((seconds + kStopBoundS + 60) * 1000)) \
        <"$m/sim-in" >"$m/sim.out" 2>&1 &
    local sim=$! sim_began
    sim_began=$(date +%s%N)
    pids+=("$sim")
    wait_for 10 test -s "$m/sim.out" || fail "the simulator did not start"
    local ports port n=1
    ports=$(head -1 "$m/sim.out" | cut -d' ' -f2-)
    {
        printf 'QZRD1\r\n'
        for port in $ports; do
            printf '127.0.0.1\t%s\t\t%s\t%s\tTor %s\t0x00\r\n' "$port" "$fetch_s" \
                $((n <= class1 ? 1 : 2)) "$n"
            n=$((n + 1))
        done
    } >"$m/remote.ini"

    ip netns exec "$ns_rec" env "${mode_env[@]}" "$build/veltrana-recorder" "$m/remote.ini" \
        >"$m/recorder.out" 2>&1 &
    local program=$!
    pids+=("$program")

    # Every second a sample: the rows stored, then the recorder's status (it may not
    # answer: its event loop answers it), with the time the answer took.
    local start now before elapsed status
    start=$(date +%s%N)
    for ((i = 1; i <= seconds + 10; i++)); do
        now=$(date +%s%N)
        sleep "$(awk -v w=$((start + i * 1000000000 - now)) 'BEGIN { print (w > 0 ? w / 1e9 : 0) }')"
        before=$(date +%s%N)
        elapsed=$(((before - start) / 1000000))
        echo "$elapsed rows $(local_psql -d "$database" -c "SELECT COUNT(*) FROM Events" 2>/dev/null)"
        # Events that wait unread between the servers and the recorder: the bytes queued
        # on the loopback connections, in both directions.
        echo "$elapsed unread $(ip netns exec "$ns_rec" ss -tnH state established |
            awk -v l="$kEventLength" '$3 ~ /^127\./ && $4 ~ /^127\./ { q += $1 + $2 }
                END { print int(q / l) }')"
        # A recorder whose event loop does not come round leaves even the connect waiting.
        status=$(timeout "$kStatusBoundS" env "${mode_env[@]}" "$build/veltrana-recorder" \
            --status "$m/remote.ini" 2>/dev/null)
        now=$(date +%s%N)
        if [ -n "$status" ]; then
            echo "$elapsed status $(((now - before) / 1000000)) $(status_figure "$status" journalWaiting)" \
                "$(($(status_figure "$status" 'eventsReceived":{"buffered') + \
                $(grep -o '"eventsReceived":{[^}]*}' <<<"$status" | grep -o '"direct":[0-9]*' | sed 's/.*://')))" \
                "$(grep -o '"database":"[a-z]*"' <<<"$status" | sed 's/.*://; s/"//g')"
            echo "$status" >"$m/last-status"
        else
            echo "$elapsed silent $(((now - before) / 1000000))"
        fi
        [ $(((now - start) / 1000000000)) -ge "$seconds" ] && break
    done >"$m/samples"

    # The simulator outlives the program: the last close of every connection is the
    # program's own, so the simulator sees what it left unread.
    local stop_began
    stop_began=$(date +%s%N)
    end_process "$program" "$kStopBoundS"
    local code=$? stop_ms=$((($(date +%s%N) - stop_began) / 1000000))
    local sim_ms=$((($(date +%s%N) - sim_began) / 1000000))
    forget_pid "$program"
    rm -f "/tmp/psqlodbc_veltrana-recorder_root$program.log" # the driver's CommLog
    end_process "$holder" 5
    forget_pid "$holder"
    wait_for 30 grep -qx END "$m/sim.out"
    end_process "$sim" 5
    forget_pid "$sim"
    rm -f "$m/sim-in"

    echo "== GroupCommitMs=$gc ($([ "$gc" -eq 0 ] && echo autocommit || echo grouped))"
    # The window holds whole fetch intervals: as many class-1 fetches as servers in each.
    awk -v w=$((warmup_s * 1000)) -v e=$(((warmup_s + (seconds - warmup_s) / fetch_s * fetch_s) * 1000 + 500)) \
        -v nominal="$rate" '
        $1 >= w && $1 <= e && $2 == "rows" && $3 != "" { if (ra == "") { ta = $1; ra = $3 } tb = $1; rb = $3 }
        $2 == "status" { answered++; if ($3 > slowest) slowest = $3; if ($4 > most) most = $4
            if ($6 != "storing") notStoring++; last = $4
            if ($1 >= w && $1 <= e) { if (ea == "") { sa = $1; ea = $5 } sb = $1; eb = $5 } }
        $2 == "silent" { silent++; if ($3 > slowest) slowest = $3 }
        $2 == "unread" && $3 > unread { unread = $3 }
        END {
            printf "arrival (read by the recorder) "
            if (sb > sa) printf "%.1f events/s", (eb - ea) * 1000 / (sb - sa); else printf "unknown"
            printf " (offered %s); stored ", nominal
            if (tb > ta) printf "%.1f rows/s", (rb - ra) * 1000 / (tb - ta); else printf "unknown"
            printf " (from %.0f s to %.0f s)\n", ta / 1000, tb / 1000
            printf "journal entries waiting: most %d, last %d; status answered %d of %d samples",
                most, last, answered, answered + silent
            printf " (slowest %.1f s), not storing in %d\n", slowest / 1000, notStoring
            printf "events unread in the loopback connections: most %d\n", unread
        }' "$m/samples"
    local last_status commits sum
    last_status=$(cat "$m/last-status" 2>/dev/null)
    commits=$(grep -o '"storeLatency":{[^]]*][^}]*}' <<<"$last_status" | grep -o '"count":[0-9]*' | tail -1 | sed 's/.*://')
    sum=$(status_figure "$last_status" sumSeconds)
    [ -n "$commits" ] && [ -n "$sum" ] && awk -v c="$commits" -v s="$sum" 'BEGIN {
        if (c > 0) printf "stores %d, mean time of one %.1f ms\n", c, s / c * 1000 }'
    # Each class-1 fetch is one connection's 769 request; its 770 ends the fetch.
    awk -v n1="$class1" '$1 == "RECV" && $2 <= n1 && NF >= 6 {
        if ($4 == 769) {
            print "request"
            if ($2 in last) print "interval", ($6 - last[$2]) / 1000
            last[$2] = $6; began[$2 " " $3] = $6
        } else if ($4 == 770 && ($2 " " $3) in began) {
            print "fetch", ($6 - began[$2 " " $3]) / 1000
        }
    }' "$m/sim.out" >"$m/fetches"
    echo "class-1 fetches $(grep -c '^request' "$m/fetches") by $class1 servers in" \
        "$((sim_ms / 1000)) s (one at the start and then every ${fetch_s} s:" \
        "$((class1 * ((sim_ms / 1000 + fetch_s - 1) / fetch_s))))"
    echo "class-1 fetch interval (configured ${fetch_s} s), min / median / max of" \
        "$(grep -c '^interval' "$m/fetches"): $(awk '$1 == "interval" { print $2 }' "$m/fetches" | summary '%.2f') s;" \
        "769 to 770 of a fetch: $(awk '$1 == "fetch" { print $2 }' "$m/fetches" | summary '%.3f') s"
    echo "program exit code $code after SIGTERM in $(awk -v t="$stop_ms" 'BEGIN { printf "%.1f", t / 1000 }') s"
    local rows distinct progress waiting_after
    rows=$(local_psql -d "$database" -c "SELECT COUNT(*) FROM Events")
    distinct=$(local_psql -d "$database" -c "SELECT COUNT(DISTINCT TagID) FROM Events")
    progress=$(local_psql -d "$database" -F' ' \
        -c "SELECT JournalSegment, JournalOffset FROM RecordingProgress" 2>/dev/null | head -1)
    waiting_after=$(journal_waiting "$m/home/.local/share/Veltrana" "${progress%% *}" "${progress##* }")
    sim_accounting "$m/sim.out" "$rows" "$distinct" "$waiting_after"
    awk -v ms="$sim_ms" '$1 == "SENT" { n += $4 } END {
        printf "sent over the whole run of the simulator (%.0f s): %.1f events/s\n", ms / 1000,
            n * 1000 / ms }' "$m/sim.out"
    grep -v '^$' "$m/recorder.out" | grep -ci 'fehler\|error' | sed 's/^/recorder log lines with an error: /'
}

for gc in $modes; do
    run_mode "$gc"
done
