#!/usr/bin/env bash
# Sets up, builds and runs every test: installs what is missing, checks the formatting,
# builds with warnings as errors, starts a throw-away PostgreSQL server on loopback for the
# database tests, runs CTest, stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh
# A formatting difference fails at once, before the build; a compiler warning fails the
# build itself (warnings are errors here), so neither needs a build of its own.
bash scripts/check_format.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANA_WERROR=ON
cmake --build build -j"$(nproc)"

pgdir=$(mktemp -d /tmp/veltrana-pg.XXXXXX)
deskdir=$(mktemp -d /tmp/veltrana-desktop.XXXXXX)
cleanup() {
    bash "$root/scripts/pg_test_server.sh" stop "$pgdir" || true
    bash "$root/scripts/desktop_session.sh" stop "$deskdir" || true
    rm -rf "$pgdir" "$deskdir"
}
trap cleanup EXIT
eval "$(bash scripts/pg_test_server.sh start "$pgdir")"
# The desktop tests (tests/desktop) run on this X display with a window manager and a
# notification area; the other tests run offscreen.
eval "$(bash scripts/desktop_session.sh start "$deskdir")"

cd build
ctest --output-on-failure -j"$(nproc)" "$@"
