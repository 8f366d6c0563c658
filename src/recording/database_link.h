// CDatabaseLink: the state of the recording's link to its database, held on the event loop.
// Whether events are stored, or wait in the journal because the connection is lost (the
// attempts to reach the database again follow the reconnect schedule), because the
// database refused them (tried again after a growing pause) or because the user gave up.
// It makes the attempts to reach the database and counts them, and keeps what belongs to
// a failure: the database's message, the one dialog per failure and the missing login.
//
// It only holds and decides; closing the connection, the dialogs and the writer's jobs are
// the recording control's.
#pragma once

#include <chrono>
#include <string>

#include "recording/connect_attempt.h"
#include "recording/reconnect_schedule.h"

namespace recording {

enum class DatabaseState {
    Storing,      // events go to the database (the journal drains on the ticks)
    Reconnecting, // connection lost: events go to the journal until it stands again
    Retrying,     // the database refused them: journal, tried again after a pause
    Held,         // the user gave up: journal until the next start
    // Only as shown: Storing, but the database writer's statement has not returned for a
    // while (a frozen or unreachable server); it ends by the statement bound.
    NotAnswering,
};

class CDatabaseLink {
public:
    // A writer's job whose statement has not returned for this long: the database does not
    // answer.
    static constexpr auto kNotAnsweringAfter = std::chrono::seconds(1);
    // How long an attempt is waited for at once before it is left to run on: a refused
    // connection or a local file answers within it.
    static constexpr auto kQuickAttempt = std::chrono::milliseconds(50);

    // A new run: Storing, nothing tried, the shortest pauses, no failure shown.
    void Begin();

    DatabaseState Current() const { return state; }
    bool IsStoring() const { return state == DatabaseState::Storing; }
    // Current, or NotAnswering while storing with a writer's job that has run for
    // writerRunning longer than kNotAnsweringAfter.
    DatabaseState Shown(std::chrono::steady_clock::duration writerRunning) const;

    // The connection is lost: Reconnecting, the first attempt after the shortest pause, and
    // the database's position to be read again after the connect.
    void Lose();
    // The database refused the events: Retrying, after the next of the growing pauses.
    void Refuse();
    // The user gave up, or the run ends: the events wait for the next start.
    void Hold();
    // The store's connection stands again: Storing (the position is read next); the pauses
    // keep growing until an event has really been stored.
    void Reached();
    // A transaction was committed: the pauses begin short again, and the next failure is
    // shown again.
    void Committed();
    // Once per failure until the next commit: true when its dialog is to be shown now.
    bool TakeFailureDialog();

    // One tick while Retrying: true when the pause is over (then Storing again).
    bool RetryDue();
    // One tick while Reconnecting: true when an attempt is due.
    bool ReconnectDue();

    // Starts an attempt to reach target, counts it and waits kQuickAttempt for its answer;
    // false (nothing started) while the one before still runs.
    bool Attempt(CConnectAttempt::Target target);
    // The outcome of an attempt that has ended, once: 1 reached, 0 not reached, -1 none.
    int TakeAttemptResult() { return attempt.TakeResult(); }
    bool AttemptPending() const { return attempt.IsRunning(); }
    // The running attempt counts for nothing (the run ends).
    void ForgetAttempt() { attempt.Forget(); }
    int Attempts() const { return attempts; }

    // The database's position has been read since the last connect: the drain may run.
    bool ProgressKnown() const { return progressKnown; }
    void SetProgressKnown(bool known) { progressKnown = known; }

    // A login is needed that the start did not get; asked = its dialog is posted.
    bool LoginMissing() const { return loginMissing; }
    void SetLoginMissing(bool missing) { loginMissing = missing; }
    bool LoginAsked() const { return loginAsked; }
    void SetLoginAsked(bool asked) { loginAsked = asked; }

    // The database's message of the last failure (empty after none).
    const std::string& LastDiagnostics() const { return lastDiagnostics; }
    void SetLastDiagnostics(std::string diagnostics) { lastDiagnostics = std::move(diagnostics); }

    // Ticks of the pause before the next try while Retrying.
    int RetryPauseTicks() const { return retryPauseTicks; }
    const CReconnectSchedule& Schedule() const { return schedule; }

private:
    DatabaseState state = DatabaseState::Storing;
    CReconnectSchedule schedule;
    CConnectAttempt attempt;
    int attempts = 0;
    int retryStep = 0;
    int retryTicks = 0;
    int retryPauseTicks = 0;
    bool failureShown = false;
    bool progressKnown = false;
    bool loginMissing = false;
    bool loginAsked = false;
    std::string lastDiagnostics;
};

} // namespace recording
