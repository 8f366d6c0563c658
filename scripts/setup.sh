#!/usr/bin/env bash
# Installs the Debian packages that Veltrana needs to build, run and test.
# Does nothing when everything is there already.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang-format
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n qt6-httpserver-dev
    qt6-websockets-dev  # the HTTP server's CMake package asks for it
    unixodbc unixodbc-dev odbcinst
    libsqliteodbc sqlite3 libsqlite3-dev libsystemd-dev
    odbc-postgresql postgresql libpq-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    xvfb xauth trayer openbox xdotool xclip x11-xserver-utils imagemagick x11-utils
    iproute2 util-linux nftables
    vde2  # vde_switch and wirefilter: the delayed link of bench/remote_database.sh
    desktop-file-utils lintian appstream devscripts bubblewrap
    xdg-utils shared-mime-info libglib2.0-bin
    python3-prometheus-client
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
else
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
