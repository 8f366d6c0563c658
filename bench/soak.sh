#!/usr/bin/env bash
# Long run of the whole program: SERVERS simulated RFID servers on loopback send direct
# events (2 per second each) and buffered ones, every connection is closed after 300
# events and all servers restart once after two minutes; the program records into its
# default SQLite3 data source for SECONDS seconds, then gets SIGTERM. Prints its memory,
# CPU time and open descriptors every 30 s, and at the end the events the simulator sent
# beside the rows stored and the events its peers had not read when their connections
# closed, the rows stored more than once (doubled) and the events missing. Everything lives
# in a fresh temporary folder.
#   bash bench/soak.sh [SECONDS] [SERVERS]      (build dir: $BUILD, default build)
# With SOAK_PROGRAM=recorder the run is that of veltrana-recorder instead of veltrana -R;
# SOAK_GROUP_COMMIT_MS=N records with grouped commits of N ms instead of autocommit.
set -u
# shellcheck source=bench/sim_accounting.sh
source "$(dirname "$0")/sim_accounting.sh"
seconds=${1:-480}
servers=${2:-200}
build=${BUILD:-$(cd "$(dirname "$0")/.." && pwd)/build}
dir=$(mktemp -d /tmp/veltrana-soak.XXXXXX)
echo "folder $dir"
mkdir -p "$dir/home" "$dir/run"
chmod 700 "$dir/run"
export HOME=$dir/home XDG_DATA_HOME=$dir/home/.local/share XDG_CONFIG_HOME=$dir/home/.config \
    XDG_RUNTIME_DIR=$dir/run ODBCINI=$dir/home/.odbc.ini QT_QPA_PLATFORM=offscreen
: >"$ODBCINI"
if [ -n "${SOAK_GROUP_COMMIT_MS:-}" ]; then
    mkdir -p "$XDG_CONFIG_HOME/Quessel & Zarn"
    printf '[Settings]\nGroupCommitMs=%s\n' "$SOAK_GROUP_COMMIT_MS" \
        >"$XDG_CONFIG_HOME/Quessel & Zarn/Veltrana.ini"
fi

# The simulator ends when its standard input closes: a fifo held open for the run.
mkfifo "$dir/sim-in"
sleep $((seconds + 120)) >"$dir/sim-in" &
holder=$!
"$build/tools/rfid-sim/rfid-sim" --servers "$servers" --direct 100000 --rate 2 \
    --buffered 40 --refill 10 --close-after-events 300 --restart-at 120000 \
    --restart-gap 5000 --sample-ms 5 --duration $(((seconds + 120) * 1000)) <"$dir/sim-in" >"$dir/sim.out" 2>&1 &
sim=$!
for _ in $(seq 50); do
    [ -s "$dir/sim.out" ] && break
    sleep 0.1
done
ports=$(head -1 "$dir/sim.out" | cut -d' ' -f2-)
{
    printf 'QZRD1\r\n'
    n=1
    for port in $ports; do
        printf '127.0.0.1\t%s\t\t10\t3\tTor %s\t0x00\r\n' "$port" "$n"
        n=$((n + 1))
    done
} >"$dir/soak.ini"

if [ "${SOAK_PROGRAM:-veltrana}" = recorder ]; then
    "$build/veltrana-recorder" "$dir/soak.ini" >"$dir/program.out" 2>&1 &
else
    "$build/veltrana" -R "$dir/soak.ini" >"$dir/program.out" 2>&1 &
fi
program=$!
for t in $(seq 0 30 "$seconds"); do
    [ "$t" -gt 0 ] && sleep 30
    rss=$(awk '/VmRSS/{print $2}' /proc/$program/status 2>/dev/null)
    cpu=$(awk '{print $14 + $15}' /proc/$program/stat 2>/dev/null)
    fds=$(ls /proc/$program/fd 2>/dev/null | wc -l)
    echo "t=${t}s rss=${rss}kB cpu=${cpu}ticks fds=$fds"
done
# The simulator outlives the program: the last close of every connection is the
# program's own, so the simulator sees what it left unread.
kill -TERM $program
wait $program
echo "program exit code $?"
# Its standard input closed, the simulator ends its connections and reports them.
kill $holder 2>/dev/null
wait $sim 2>/dev/null
database=$(ls "$dir"/home/.local/share/Veltrana/*.db)
rows=$(sqlite3 "$database" "SELECT COUNT(*) FROM Events")
distinct=$(sqlite3 "$database" "SELECT COUNT(DISTINCT TagID) FROM Events")
# Events that the stop read but could not store in its time wait in the journal, behind
# the position that the database itself holds (RecordingProgress), for the next start.
progress=$(sqlite3 "$database" "SELECT JournalSegment || ' ' || JournalOffset FROM RecordingProgress" 2>/dev/null | head -1)
waiting=$(journal_waiting "$dir/home/.local/share/Veltrana" "${progress%% *}" "${progress##* }")
sim_accounting "$dir/sim.out" "$rows" "$distinct" "$waiting"
