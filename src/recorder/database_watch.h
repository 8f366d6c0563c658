// What veltrana-recorder knows about its database beyond the recording's state: since
// when it is not reached, how often it was reached again, the database's last error with
// its time, and which reason for not reaching it the log has told.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "recording/recording_control.h"

namespace recorder {

class CDatabaseWatch {
public:
    using State = CRecordingControl::DatabaseState;

    // The recording's state now; true when it differs from the previous one.
    bool Observe(State state, std::time_t now);
    // Another run begins: its first state is not a reconnect.
    void NewRun() { state.reset(); }
    // An ODBC error that has been logged: the last error now, and the reason told for the
    // outage that may follow.
    void NoteError(const std::string& message, std::time_t now);
    // The message of a quiet attempt that did not reach the database: the last error now;
    // true when it is another reason than the one told since the database was last
    // reached, and so to be logged.
    bool NoteFailedAttempt(const std::string& message, std::time_t now);

    bool Up() const { return state == State::Storing; }
    std::optional<State> Current() const { return state; }
    // Since when it is not reached; 0 while it is (or was never lost).
    std::time_t DownSince() const { return downSince; }
    long Reconnects() const { return reconnects; }
    const std::string& LastError() const { return lastError; }
    std::time_t LastErrorTime() const { return lastErrorTime; }

private:
    std::optional<State> state;
    std::time_t downSince = 0;
    long reconnects = 0;
    std::string lastError;
    std::time_t lastErrorTime = 0;
    std::string toldReason;
};

// "12:03" for a time of today, else "30.12.2026 12:03" (local time).
std::string ClockText(std::time_t when, std::time_t now);

// count with a point between groups of three digits, as German writes it: "4.210".
std::string GroupedCount(long long count);

} // namespace recorder
