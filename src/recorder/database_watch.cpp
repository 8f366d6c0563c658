/*
 * Turns the observed database states into changes, the start of an outage and a count of
 * reconnects, and remembers which error text has been told so that repeats stay out of the log.
 * Two formatting helpers for times and counts follow.
 */
#include "recorder/database_watch.h"

namespace recorder {

bool CDatabaseWatch::Observe(State now, std::time_t when) {
    // After NewRun the optional is empty and equals no state, so the first observation counts as a
    // change.
    if (state == now) {
        return false;
    }
    const bool wasReconnecting = state == State::Reconnecting;
    state = now;
    if (now == State::Storing) {
        reconnects += wasReconnecting ? 1 : 0;
        downSince = 0;
        // The next outage's reason is news, whatever it was last time.
        toldReason.clear();
    } else if (downSince == 0) {
        // Further states of the same outage keep the first time: lost at 12:03 and changed again
        // at 12:05 still gives 12:03.
        downSince = when;
    }
    return true;
}

void CDatabaseWatch::NoteError(const std::string& message, std::time_t now) {
    lastError = message;
    lastErrorTime = now;
    toldReason = message;
}

bool CDatabaseWatch::NoteFailedAttempt(const std::string& message, std::time_t now) {
    lastError = message;
    lastErrorTime = now;
    // Only the latest reason is kept: after a reconnect, the messages A, A, B, A give true, false,
    // true, true.
    if (message == toldReason) {
        return false;
    }
    toldReason = message;
    return true;
}

std::string ClockText(std::time_t when, std::time_t now) {
    std::tm at{};
    std::tm today{};
    localtime_r(&when, &at);
    localtime_r(&now, &today);
    char text[32];
    const bool sameDay = at.tm_year == today.tm_year && at.tm_yday == today.tm_yday;
    std::strftime(text, sizeof text, sameDay ? "%H:%M" : "%d.%m.%Y %H:%M", &at);
    return text;
}

std::string GroupedCount(long long count) {
    const std::string digits = std::to_string(count < 0 ? -count : count);
    std::string grouped = count < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: in "4210" three remain at i = 1, giving "4.210". The
        // test for i > 0 keeps "210" from starting with a point.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += '.';
        }
        grouped += digits[i];
    }
    return grouped;
}

} // namespace recorder
