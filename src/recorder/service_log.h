// The log of veltrana-recorder: one line on standard error for every message that the
// desktop program would show in a dialog. When standard error is the system journal
// (JOURNAL_STREAM names its device and inode) every line begins with the sd-daemon
// priority prefix, so that the journal files it under that priority.
#pragma once

#include <string>

namespace recorder {

// The syslog priorities of sd-daemon's prefixes.
constexpr int kLogError = 3;
constexpr int kLogWarning = 4;
constexpr int kLogInfo = 6;

// Whether the JOURNAL_STREAM value journalStream names the file open as descriptor fd.
bool IsJournalStream(const char* journalStream, int fd);

// text as one line (line breaks become "; ") with the program's name, and with the
// priority prefix when toJournal is set.
std::string LogLineText(int priority, const std::string& text, bool toJournal);

// Writes text as one log line to standard error.
void LogLine(int priority, const std::string& text);
// Writes the database's message as the line that stands for an ODBC error dialog.
void LogOdbcError(const std::string& message);

// Message boxes and ODBC error dialogs become log lines and are answered at once with
// their default button (OK, Yes), as a dialog that closes itself would be.
void InstallServiceLog();

} // namespace recorder
