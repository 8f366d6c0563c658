// The database's state as the recording keeps it: the growing pauses after refusals and
// when they begin short again, one dialog per failure, which state the ticks leave, when
// a slow writer shows as "not answering", and the attempts to reach the database.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "event_loop_wait.h"
#include "recording/database_link.h"

using recording::CDatabaseLink;
using recording::DatabaseState;

namespace {

// Ticks the retry pause of link until it is over (at most limit ticks); the ticks it took,
// or -1.
int TicksUntilRetry(CDatabaseLink& link, int limit = 1000) {
    for (int tick = 1; tick <= limit; ++tick) {
        if (link.RetryDue()) {
            return tick;
        }
    }
    return -1;
}

TEST(DatabaseLink, RefusalPausesGrowToAMinuteAndBeginShortAfterACommit) {
    CDatabaseLink link;
    link.Begin();
    std::vector<int> pauses;
    for (int refusal = 0; refusal < 5; ++refusal) {
        link.Refuse();
        EXPECT_EQ(link.Current(), DatabaseState::Retrying);
        pauses.push_back(TicksUntilRetry(link));
        EXPECT_EQ(link.Current(), DatabaseState::Storing);
    }
    EXPECT_EQ(pauses, (std::vector<int>{100, 200, 400, 600, 600}));

    // A lost connection in between does not shorten them; only a commit does.
    link.Lose();
    link.Reached();
    link.Refuse();
    EXPECT_EQ(link.RetryPauseTicks(), 600);
    link.Committed();
    link.Refuse();
    EXPECT_EQ(link.RetryPauseTicks(), 100);

    // A new run begins short as well.
    link.Refuse();
    link.Begin();
    link.Refuse();
    EXPECT_EQ(link.RetryPauseTicks(), 100);
}

TEST(DatabaseLink, OneFailureDialogUntilTheNextCommit) {
    CDatabaseLink link;
    link.Begin();
    link.Refuse();
    EXPECT_TRUE(link.TakeFailureDialog());
    link.Refuse();
    EXPECT_FALSE(link.TakeFailureDialog());
    // Losing the connection is part of the same failure.
    link.Lose();
    link.Reached();
    link.Refuse();
    EXPECT_FALSE(link.TakeFailureDialog());
    link.Committed();
    link.Refuse();
    EXPECT_TRUE(link.TakeFailureDialog());
    link.Begin();
    EXPECT_TRUE(link.TakeFailureDialog());
}

TEST(DatabaseLink, TicksLeaveOnlyTheirOwnState) {
    // Reconnecting: attempts follow the reconnect schedule, the retry pause never ends it.
    CDatabaseLink link;
    link.Begin();
    link.SetProgressKnown(true);
    link.Lose();
    EXPECT_EQ(link.Current(), DatabaseState::Reconnecting);
    EXPECT_FALSE(link.ProgressKnown());
    std::vector<int> attemptsAt;
    for (int tick = 1; tick <= 80; ++tick) {
        EXPECT_FALSE(link.RetryDue());
        if (link.ReconnectDue()) {
            attemptsAt.push_back(tick);
        }
    }
    EXPECT_EQ(attemptsAt, (std::vector<int>{10, 30, 80}));
    EXPECT_EQ(link.Current(), DatabaseState::Reconnecting);

    // Held: nothing the ticks do leaves it, whatever was pending.
    link.Refuse();
    link.Hold();
    for (int tick = 0; tick < 1000; ++tick) {
        ASSERT_FALSE(link.RetryDue());
        ASSERT_FALSE(link.ReconnectDue());
    }
    EXPECT_EQ(link.Current(), DatabaseState::Held);

    // Storing after a reconnect: no attempt is due any more.
    link.Lose();
    link.Reached();
    for (int tick = 0; tick < 100; ++tick) {
        ASSERT_FALSE(link.ReconnectDue());
    }
}

TEST(DatabaseLink, ASlowWriterShowsAsNotAnsweringOnlyWhileStoring) {
    using std::chrono::milliseconds;
    const struct {
        void (*enter)(CDatabaseLink&);
        milliseconds writerRunning;
        DatabaseState shown;
    } cases[] = {
        {[](CDatabaseLink&) {}, milliseconds(0), DatabaseState::Storing},
        {[](CDatabaseLink&) {}, milliseconds(1000), DatabaseState::Storing},
        {[](CDatabaseLink&) {}, milliseconds(1001), DatabaseState::NotAnswering},
        {[](CDatabaseLink& l) { l.Lose(); }, milliseconds(5000), DatabaseState::Reconnecting},
        {[](CDatabaseLink& l) { l.Refuse(); }, milliseconds(5000), DatabaseState::Retrying},
        {[](CDatabaseLink& l) { l.Hold(); }, milliseconds(5000), DatabaseState::Held},
    };
    for (const auto& c : cases) {
        CDatabaseLink link;
        link.Begin();
        c.enter(link);
        EXPECT_EQ(link.Shown(c.writerRunning), c.shown) << c.writerRunning.count();
    }
}

TEST(DatabaseLink, CountsAttemptsAndTakesEachResultOnce) {
    CDatabaseLink link;
    link.Begin();
    recording::CConnectAttempt::Target missing;
    missing.dataSourceName = "veltrana-no-such-source";
    for (int attempt = 1; attempt <= 2; ++attempt) {
        ASSERT_TRUE(link.Attempt(missing));
        EXPECT_EQ(link.Attempts(), attempt);
        ASSERT_TRUE(eventloop::SpinUntil([&] { return !link.AttemptPending(); }, 10000));
        EXPECT_EQ(link.TakeAttemptResult(), 0);
        EXPECT_EQ(link.TakeAttemptResult(), -1);
    }
    // One that ended after the run let go of it counts for nothing.
    ASSERT_TRUE(link.Attempt(missing));
    link.ForgetAttempt();
    ASSERT_TRUE(eventloop::SpinUntil([&] { return !link.AttemptPending(); }, 10000));
    EXPECT_EQ(link.TakeAttemptResult(), -1);
    link.Begin();
    EXPECT_EQ(link.Attempts(), 0);
}

} // namespace
