/*
 * Moves the link between storing, reconnecting, retrying and held, and paces the way back by
 * counting ticks. RetryDue returns to Storing by itself once its pause is over, whereas
 * ReconnectDue only says that an attempt is due and Reached ends that state. Committed, not
 * Reached, shortens the pauses again.
 */
#include "recording/database_link.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace recording {

namespace {

// The pauses after a refusal, in ticks: from 10 s up to 60 s, then 60 s each.
constexpr int kRetryPauses[] = {100, 200, 400, 600};

} // namespace

void CDatabaseLink::Begin() {
    state = DatabaseState::Storing;
    attempts = 0;
    retryStep = 0;
    retryTicks = 0;
    retryPauseTicks = 0;
    failureShown = false;
    progressKnown = false;
    loginMissing = false;
    loginAsked = false;
    lastDiagnostics.clear();
}

DatabaseState CDatabaseLink::Shown(std::chrono::steady_clock::duration writerRunning) const {
    // NotAnswering is only reported, not kept in state, so IsStoring stays true meanwhile.
    if (state == DatabaseState::Storing && writerRunning > kNotAnsweringAfter) {
        return DatabaseState::NotAnswering;
    }
    return state;
}

void CDatabaseLink::Lose() {
    state = DatabaseState::Reconnecting;
    progressKnown = false;
    schedule.Reset();
}

void CDatabaseLink::Refuse() {
    state = DatabaseState::Retrying;
    retryTicks = 0;
    // Refusals in a row give 100, 200, 400, then 600 ticks: the index stops at 3.
    retryPauseTicks = kRetryPauses[std::min<std::size_t>(retryStep, std::size(kRetryPauses) - 1)];
    ++retryStep;
}

void CDatabaseLink::Hold() {
    state = DatabaseState::Held;
}

void CDatabaseLink::Reached() {
    state = DatabaseState::Storing;
    loginMissing = false;
}

void CDatabaseLink::Committed() {
    schedule.Reset();
    retryStep = 0;
    failureShown = false;
}

bool CDatabaseLink::TakeFailureDialog() {
    return !std::exchange(failureShown, true);
}

bool CDatabaseLink::RetryDue() {
    // The state test comes first, so other states count no ticks; a pause of 100 ends on the 100th
    // call.
    if (state != DatabaseState::Retrying || ++retryTicks < retryPauseTicks) {
        return false;
    }
    state = DatabaseState::Storing;
    return true;
}

bool CDatabaseLink::ReconnectDue() {
    return state == DatabaseState::Reconnecting && schedule.Tick();
}

bool CDatabaseLink::Attempt(CConnectAttempt::Target target) {
    if (!attempt.Start(std::move(target))) {
        return false;
    }
    ++attempts;
    // An attempt that outlasts this wait stays pending; TakeAttemptResult fetches its outcome
    // later.
    attempt.WaitFor(kQuickAttempt);
    return true;
}

} // namespace recording
