#!/usr/bin/env bash
# Creates the program's default data source "Q&Z RFID Tag Database" for the user when it
# does not exist yet: the SQLite3 ODBC driver with a database file in the user's data
# folder, so recording can start at once.
set -euo pipefail

name="Q&Z RFID Tag Database"
if odbcinst -q -s -n "$name" >/dev/null 2>&1; then
    exit 0
fi

folder="${XDG_DATA_HOME:-$HOME/.local/share}/Veltrana"
mkdir -p "$folder"
template=$(mktemp)
trap 'rm -f "$template"' EXIT
cat >"$template" <<INI
[$name]
Description=Veltrana events
Driver=SQLite3
Database=$folder/Q_Z RFID Tag Database.db
INI
odbcinst -i -s -h -f "$template" >/dev/null
echo "Created the ODBC data source \"$name\" ($folder/Q_Z RFID Tag Database.db)."
