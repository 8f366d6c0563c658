// One event of the event journal and its line form. A line names the server by host and
// port (with the event class and comment its registration needs), so the event lands
// under the DeviceID that the database of the replay gives that server:
//
//   E <host> <port> <class> <TagID> <YYYY-MM-DD HH:MM:SS> <+|-> <filter set> <comment>
//
// fields separated by tabs, the line ended by LF; in host and comment a backslash, tab,
// CR and LF are written as \\, \t, \r and \n.
#pragma once

#include <string>

#include "db/event_row.h"

struct JournalEntry {
    std::string host;
    int port = 0;
    int eventClass = 0;
    std::string comment;
    EventRow row; // its deviceId is not written: the replay looks it up again
};

// The line of entry, with its LF, appended to line.
void AppendJournalLine(const JournalEntry& entry, std::string& line);
// The same from the parts of an entry, without copying them into one.
void AppendJournalLine(const std::string& host, int port, int eventClass,
                       const std::string& comment, const EventRow& row, std::string& line);

// Reads one line (without its LF) into entry; false when it is no event line, or when a
// field is not what a server's event and its registration could hold: a time that no
// calendar has, a host or comment wider than its column.
bool ParseJournalLine(const std::string& line, JournalEntry& entry);
