/*
 * Decides which messages reach the user and how often, by comparing each new condition with a few
 * flags and the last state shown. State texts travel as string ids, 0 meaning nothing to show,
 * while warnings are finished strings. A condition is noted by one call and collected by a later
 * Take or Next call, so noting and showing can happen at different moments. Begin resets just the
 * once-per-run flags: queued warnings, a posted statement failure and the shown state survive it.
 */
#include "recording/recording_notices.h"

#include <cerrno>
#include <utility>

#include "res/strings.h"

namespace recording {

namespace {

std::string JournalErrorReason(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return res::LoadStr(res::str::JournalDiskFull);
    case EACCES:
    case EPERM:
    case EROFS:
        return res::LoadStr(res::str::JournalNoPermission);
    case ENOTDIR:
    case ENOENT:
        return res::LoadStr(res::str::JournalNoFolder);
    default: {
        std::string text = res::LoadStr(res::str::JournalSystemError);
        const auto at = text.find("%d");
        // Without a %d in the resource the number is left out and the text is used as it stands.
        return at == std::string::npos ? text : text.replace(at, 2, std::to_string(error));
    }
    }
}

} // namespace

unsigned CRecordingNotices::StateText(DatabaseState state, int waiting) {
    switch (state) {
    case DatabaseState::Reconnecting:
        return res::str::DatabaseUnreachable;
    case DatabaseState::Retrying:
        return res::str::DatabaseRefusing;
    case DatabaseState::Held:
        // Held and Storing give a text only while events wait: Storing with 3 waiting tells of
        // catching up, Storing with 0 gives 0.
        return waiting > 0 ? res::str::EventsWaitForRestart : 0;
    case DatabaseState::Storing:
        return waiting > 0 ? res::str::DatabaseCatchingUp : 0;
    case DatabaseState::NotAnswering:
        return res::str::DatabaseNotAnswering;
    }
    return 0;
}

std::string CRecordingNotices::JournalFailureText(const std::string& path, int error) {
    std::string text = res::LoadStr(res::str::JournalUnwritable);
    const auto at = text.find("%s");
    if (at != std::string::npos) {
        // Path and reason go in with a single replacement, so a %s inside the path is never taken
        // for the placeholder.
        text.replace(at, 2, path + "\n" + JournalErrorReason(error));
    }
    return text;
}

void CRecordingNotices::Begin() {
    journalFailureShown = false;
    journalFailurePending = false;
    findingsShown = false;
    rejectionReported = false;
}

void CRecordingNotices::ForgetShownState() {
    shownStateString = 0;
    shownWaiting = -1;
}

bool CRecordingNotices::StateChanged(DatabaseState state, int waiting, unsigned& stringId) {
    stringId = StateText(state, waiting);
    // The count matters only beside a text: the same text going from 5 to 6 waiting is a change,
    // while id 0 following id 0 is none whatever the counts.
    if (stringId == shownStateString && (stringId == 0 || waiting == shownWaiting)) {
        return false;
    }
    shownStateString = stringId;
    shownWaiting = waiting;
    return true;
}

bool CRecordingNotices::TakeShownState() {
    return std::exchange(shownStateString, 0) != 0;
}

bool CRecordingNotices::Next(std::string& text) {
    if (warnings.empty()) {
        return false;
    }
    text = std::move(warnings.front());
    warnings.pop_front();
    return true;
}

bool CRecordingNotices::PostStatementFailure(const std::string& diagnostics) {
    if (statementFailurePosted) {
        return false;
    }
    statementFailurePosted = true;
    // The first text stands until TakeStatementFailure clears the flag; diagnostics arriving
    // before that are not stored.
    statementFailureText = diagnostics;
    return true;
}

std::string CRecordingNotices::TakeStatementFailure() {
    statementFailurePosted = false;
    return std::exchange(statementFailureText, {});
}

bool CRecordingNotices::TakeJournalFailure() {
    // A failure noted after the warning was shown stays pending without effect until Begin clears
    // both flags.
    if (!journalFailurePending || journalFailureShown) {
        return false;
    }
    journalFailureShown = true;
    journalFailurePending = false;
    return true;
}

bool CRecordingNotices::FirstFindings() {
    return !std::exchange(findingsShown, true);
}

bool CRecordingNotices::FirstRejection() {
    return !std::exchange(rejectionReported, true);
}

} // namespace recording
