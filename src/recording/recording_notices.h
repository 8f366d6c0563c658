// CRecordingNotices: what the recording tells the user, and how often. The database's state
// as a status text, passed on only when it changes; the warnings posted to be shown outside
// the tick, oldest first; the error dialog of a statement that failed inside the tick (a
// later failure before it is shown joins it); and the messages shown once: the journal's
// failure, the journal's findings and the first event set aside in a run.
//
// It only keeps count; posting and showing are the recording control's.
#pragma once

#include <deque>
#include <string>

#include "recording/database_link.h"

namespace recording {

class CRecordingNotices {
public:
    // The status text of state with waiting events in the journal; 0 when all is well.
    static unsigned StateText(DatabaseState state, int waiting);
    // The warning about the journal at path that could not be written (errno error).
    static std::string JournalFailureText(const std::string& path, int error);

    // A new run: the once-per-run messages may be shown again.
    void Begin();
    // No state text is known to be shown: the next one is passed on whatever it is.
    void ForgetShownState();

    // The status text for state and waiting, when it differs from the one shown (the count
    // matters only for a text): true and stringId to be shown, else false.
    bool StateChanged(DatabaseState state, int waiting, unsigned& stringId);
    // The run ends: true when a state text is shown (to be taken back).
    bool TakeShownState();

    // A warning to be shown from the event loop; Next takes the oldest, false when none.
    void Queue(std::string text) { warnings.push_back(std::move(text)); }
    bool Next(std::string& text);

    // A statement failed inside the tick: true when its dialog is to be posted now (none
    // is posted yet); TakeStatementFailure takes the text for it.
    bool PostStatementFailure(const std::string& diagnostics);
    std::string TakeStatementFailure();

    // The journal could not take an event or be synced.
    void JournalFailed() { journalFailurePending = true; }
    // True once per run, when the journal has failed: its warning is to be shown now.
    bool TakeJournalFailure();
    // True the first time in a run: the journal's findings, the first event set aside.
    bool FirstFindings();
    bool FirstRejection();

private:
    std::deque<std::string> warnings;
    bool statementFailurePosted = false;
    std::string statementFailureText;
    bool journalFailureShown = false;
    bool journalFailurePending = false;
    bool findingsShown = false;
    bool rejectionReported = false;
    unsigned shownStateString = 0;
    int shownWaiting = -1;
};

} // namespace recording
