// The pause between reconnection attempts grows in ticks of the recording timer, and
// which failures count as a lost database.
#include <gtest/gtest.h>

#include <vector>

#include "recording/lost_connection.h"
#include "recording/reconnect_schedule.h"

namespace {

// Each pause is counted from the attempt before it: 10, 20 and 50 ticks, then 100 for every later
// one, which puts the attempts at 10, 30, 80, 180, 280 and so on.
TEST(ReconnectSchedule, PausesGrowFromOneToTenSecondsInTicksAndStayThere) {
    recording::CReconnectSchedule schedule;
    schedule.Reset();
    std::vector<int> attemptsAt;
    // Tick() is called once per simulated tick, so no real time passes. The last attempt falls at
    // 980; the next would be due at 1080, beyond the loop.
    for (int tick = 1; tick <= 1000; ++tick) {
        if (schedule.Tick()) {
            attemptsAt.push_back(tick);
        }
    }
    EXPECT_EQ(attemptsAt,
              (std::vector<int>{10, 30, 80, 180, 280, 380, 480, 580, 680, 780, 880, 980}));
    // The loop ends 20 ticks into a pause of 100, so 10 ticks left shows that a reset drops both
    // the running countdown and the grown pause.
    schedule.Reset();
    EXPECT_EQ(schedule.TicksLeft(), 10);
}

TEST(LostConnection, ConnectionFailuresAndUnusableFilesCountAsLost) {
    struct Case {
        const char* state;
        const char* text;
        bool lost;
    };
    // HY000 is ODBC's general error state, so those rows differ only in their text. The rows
    // expecting false are statements or data refused over a working connection, which reconnecting
    // would not cure.
    const Case cases[] = {
        {"08S01", "Communication link failure", true},
        {"08003", "", true},
        {"57P01", "FATAL: terminating connection due to administrator command", true},
        {"HY000", "server closed the connection unexpectedly", true},
        {"HY000", "could not send data to server: Broken pipe", true},
        {"HY000", "disk I/O error (10)", true},
        {"HY000", "unable to open database file (14)", true},
        {"HY000", "attempt to write a readonly database (8)", true},
        // A statement that ran out of time, or met a partition the TCP timeout noticed.
        {"HYT00", "Timeout expired", true},
        {"57014", "ERROR: canceling statement due to statement timeout", true},
        {"HY000", "could not receive data from server: Connection timed out", true},
        {"HY000", "SQLExecDirect unable due to the connection lost", true},
        {"42S22", "no such column: Recorded", false},
        {"42703", "ERROR: column \"recorded\" does not exist", false},
        {"23000", "CHECK constraint failed", false},
        {"22007", "invalid datetime format", false},
    };
    for (const Case& c : cases) {
        // A failed expectation does not end the loop, so the state and text in the message tell
        // which rows were misjudged.
        EXPECT_EQ(recording::IsConnectionLost(c.state, c.text), c.lost) << c.state << " " << c.text;
    }
}

} // namespace
