#!/usr/bin/env bash
# Sets up, builds and runs every test: installs what is missing, builds, starts a
# throw-away PostgreSQL server on loopback for the database tests, runs CTest, stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"

pgdir=$(mktemp -d /tmp/veltrana-pg.XXXXXX)
cleanup() {
    bash "$root/scripts/pg_test_server.sh" stop "$pgdir" || true
    rm -rf "$pgdir"
}
trap cleanup EXIT
eval "$(bash scripts/pg_test_server.sh start "$pgdir")"

cd build
ctest --output-on-failure -j"$(nproc)" "$@"
