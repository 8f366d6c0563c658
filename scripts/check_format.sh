#!/usr/bin/env bash
# Fails when a C++ file under src, tests, tools or bench differs from what clang-format
# makes of it with the committed .clang-format, and names the places. Fix with
#   clang-format -i FILE...
#
#   bash scripts/check_format.sh
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
    echo "check_format: clang-format is missing (bash scripts/setup.sh installs it)" >&2
    exit 1
fi
if ! find src tests tools bench \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run --Werror; then
    echo "check_format: the files above differ from $(clang-format --version)" >&2
    exit 1
fi
