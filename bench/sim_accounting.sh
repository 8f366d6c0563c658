# shellcheck shell=bash
# The end-of-run accounting that the whole-program benchmarks share (sourced, not run):
# the events still waiting in a recording's journal, and the simulator's events beside
# the rows stored, the rows stored more than once and the events missing.

# The journal entries of the journals below DATA (the program's data folder) that lie
# behind the position the database holds (SEGMENT and OFFSET of RecordingProgress; both
# empty when it holds none): stored by the next start.
#   journal_waiting DATA SEGMENT OFFSET
journal_waiting() {
    local data=$1 segment=$2 offset=$3 waiting=0 file number from
    for file in "$data"/journal/*/*.journal; do
        [ -e "$file" ] || continue
        number=$((10#$(basename "$file" .journal)))
        if [ -n "$segment" ] && [ "$number" -lt "$segment" ]; then
            continue
        fi
        if [ -n "$segment" ] && [ "$number" -eq "$segment" ]; then
            from=$offset
        else
            from=$(head -1 "$file" | wc -c)
        fi
        waiting=$((waiting + $(tail -c +$((from + 1)) "$file" | grep -c '^[EB]')))
    done
    echo "$waiting"
}

# Every connection with events ends with its SENT line (events written, how many of them
# its peer had not read then, how many buffered ones an earlier connection had sent
# without their acknowledgement), followed by its CLOSE line (who closed it). Every tag id
# is sent once but for those sent again.
# Events unread at a close by the simulator are still read by the program afterwards;
# those unread when the program closed (or reset) a connection are lost to it.
#   sim_accounting SIM_OUTPUT ROWS DISTINCT_TAG_IDS JOURNAL_WAITING
sim_accounting() {
    awk -v rows="$2" -v distinct="$3" -v waiting="$4" '
    $1 == "EVENTS" { k = $2 " " $3; if ($4 > queued[k]) queued[k] = $4 }
    $1 == "SENT" { k = $2 " " $3; n[k] = $4; u[k] = $6; a[k] = $8; reset[k] = ($9 == "reset") }
    $1 == "CLOSE" && ($2 " " $3) in n {
        k = $2 " " $3; sent += n[k]; again += a[k]
        if ($4 == "sim") { simUnread += u[k] } else { peerUnread += u[k]; resets += reset[k] }
        delete n[k]
    }
    END {
        for (k in queued) q += queued[k]
        printf "events queued %d, sent %d (%d of them buffered ones sent again)\n", q, sent, again
        printf "rows stored %d (%d tag ids, %d doubled), waiting in the journal %d\n", rows,
            distinct, rows - distinct, waiting
        printf "unread at close by the program %d (%d connections reset), ", peerUnread, resets
        printf "by the simulator %d (read later)\n", simUnread
        printf "tag ids sent %d, of them unread at close by the program %d, ", sent - again, peerUnread
        printf "stored or waiting %d, missing %d\n", distinct + waiting,
            sent - again - peerUnread - distinct - waiting
    }' "$1"
}
