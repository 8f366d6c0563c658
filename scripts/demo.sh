#!/usr/bin/env bash
# Demo: two simulated RFID servers on 127.0.0.1 (ports 12683 and 12684), recorded for a
# while into the default data source, then the newest stored rows.
#   bash scripts/demo.sh [SECONDS]     (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target veltrana rfid-sim

dir=$(mktemp -d /tmp/veltrana-demo.XXXXXX)
trap 'kill "$sim" 2>/dev/null || true; rm -rf "$dir"' EXIT
# Server 1 reports directly (class 2); server 2 also keeps buffered events that are
# fetched every 5 seconds (class 3).
printf 'QZRD1\r\n127.0.0.1\t12683\t\t300\t2\tDemo Tor 1\t0x00\r\n127.0.0.1\t12684\t\t5\t3\tDemo Tor 2\t0x00\r\n' \
    >"$dir/demo.ini"
# The simulator ends when its standard input closes: keep it open for the demo's time.
sleep $((seconds + 10)) | build/tools/rfid-sim/rfid-sim --servers 2 --port 12683 \
    --direct 100000 --rate 2 --buffered 5 --refill 3 --invalid-every 10 \
    --duration $(((seconds + 10) * 1000)) --quiet >"$dir/sim.log" &
sim=$!
sleep 0.5

echo "Recording for $seconds seconds ..."
# A runtime folder of its own: with the program already open, a start in the usual one
# would hand the demo over to it and end at once.
mkdir -m 700 "$dir/run"
XDG_RUNTIME_DIR="$dir/run" timeout "$seconds" build/veltrana -R "$dir/demo.ini" || true

db="${XDG_DATA_HOME:-$HOME/.local/share}/Veltrana/Q_Z RFID Tag Database.db"
sqlite3 -header -column "$db" \
    "SELECT d.Description, e.TagID, e.Recorded, e.Direction, e.Filterset, e.DeviceID
       FROM Events e JOIN Devices d ON d.DeviceID = e.DeviceID
      ORDER BY e.rowid DESC LIMIT 10;
     SELECT d.Description, COUNT(*) AS Events
       FROM Events e JOIN Devices d ON d.DeviceID = e.DeviceID GROUP BY d.Description;"
