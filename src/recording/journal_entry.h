// One line of the event journal and its form. An event line names the server by host and
// port (with the event class and comment its registration needs), so the event lands
// under the DeviceID that the database of the replay gives that server:
//
//   E <host> <port> <class> <TagID> <YYYY-MM-DD HH:MM:SS> <+|-> <filter set> <comment>
//
// A buffered event (fetched with 769, not yet acknowledged with 770) is written as "B" in
// place of "E": the same line is its event and the note that its server's buffer holds
// it, so no kill can separate the two. "N" is such a note alone (the notes that a new
// segment of the journal carries over; no event to store), and "A <host> <port>" says
// that the server has acknowledged its buffer: its notes are void.
//
// fields separated by tabs, the line ended by LF; in host and comment a backslash, tab,
// CR and LF are written as \\, \t, \r and \n.
#pragma once

#include <string>

#include "db/event_row.h"

enum class JournalLineKind : char {
    Event = 'E',
    Buffered = 'B',
    Note = 'N',
    Acknowledged = 'A',
};

struct JournalEntry {
    JournalLineKind kind = JournalLineKind::Event;
    std::string host;
    int port = 0;
    int eventClass = 0;
    std::string comment;
    EventRow row; // its deviceId is not written: the replay looks it up again
};

// The line of entry, with its LF, appended to line.
void AppendJournalLine(const JournalEntry& entry, std::string& line);
// The same from the parts of an entry, without copying them into one.
void AppendJournalLine(JournalLineKind kind, const std::string& host, int port, int eventClass,
                       const std::string& comment, const EventRow& row, std::string& line);
// The line "A <host> <port>", with its LF, appended to line.
void AppendAcknowledgedLine(const std::string& host, int port, std::string& line);

// Whether entries of kind wait to be stored (events and buffered events).
inline bool IsStoredKind(JournalLineKind kind) {
    return kind == JournalLineKind::Event || kind == JournalLineKind::Buffered;
}

// Reads one line (without its LF) into entry; false when it is no journal line, or when a
// field is not what a server's event and its registration could hold: a time that no
// calendar has, a host or comment wider than its column.
bool ParseJournalLine(const std::string& line, JournalEntry& entry);
