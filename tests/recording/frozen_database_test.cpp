// The PostgreSQL server freezes during recording (its processes stopped, the kernel still
// acknowledging): the drain waits on the database writer's thread, so the event loop goes
// on reading the servers into the journal, the status says that the database does not
// answer, and after the thaw every event is stored once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QTimer>

#include <algorithm>
#include <chrono>

#include "control_fixture.h"
#include "frozen_pg_server.h"
#include "odbc/bounded_waits.h"
#include "own_pg_server.h"
#include "res/strings.h"
#include "rfid_sim_process.h"

using namespace journaltest;
using State = CRecordingControl::DatabaseState;
using dbtest::Freeze;

namespace {

using Clock = std::chrono::steady_clock;

// What a socket may hold unread while the loop goes on reading.
constexpr int kMostUnread = 8 * 1024;
// How long the server stays frozen: beyond the statement bound, so the writer's statement
// is ended and the control reconnects while it is frozen.
constexpr auto kFrozenFor = db::kStatementBound + std::chrono::seconds(2);

class FrozenDatabase : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        if (!dbtest::PgFromEnvironment() || access(kPgBin, X_OK) != 0) {
            GTEST_SKIP() << "no PostgreSQL server for the tests";
        }
    }
};

TEST_F(FrozenDatabase, TheLoopGoesOnAndEveryEventIsStoredOnceAfterTheThaw) {
    OwnPgServer pg;
    ASSERT_TRUE(pg.Start());
    store.Settings().dataSourceName = dbtest::AddPgDataSource(pg.Server(), "frozen");
    const auto dataDirectory =
        dbtest::QueryRows(store.Settings().dataSourceName, "SHOW data_directory", 1);
    ASSERT_TRUE(dataDirectory && dataDirectory->size() == 1);

    constexpr int kServers = 4;
    constexpr int kEach = 500;
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", QString::number(kServers), "--direct",
                           QString::number(kEach), "--rate", "50", "--duration", "60000"}));
    for (int i = 0; i < kServers; ++i) {
        AddServer(sim.Port(static_cast<std::size_t>(i)));
    }
    ASSERT_TRUE(Start());
    StartRecorders();
    ASSERT_TRUE(SpinUntil([&] { return Delivered() >= 40 && control.WaitingEvents() == 0; }));

    // The loop's longest pause between two turns of a short timer, while frozen.
    Clock::duration longestPause{};
    auto lastTurn = Clock::now();
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longestPause = std::max(longestPause, now - lastTurn);
        lastTurn = now;
    });
    int mostUnread = 0;
    bool notAnswering = false;
    {
        Freeze freeze(dataDirectory->front());
        const std::size_t waitingAtFreeze = control.WaitingEvents();
        lastTurn = Clock::now();
        turns.start(10);
        const auto thawAt = Clock::now() + kFrozenFor;
        SpinUntil(
            [&] {
                notAnswering = notAnswering || control.State() == State::NotAnswering;
                ForEachConnection([&](const CRfidServerConnection& connection) {
                    mostUnread = std::max(mostUnread, Unread(connection));
                });
                return Clock::now() >= thawAt;
            },
            static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(kFrozenFor).count()) +
                1000);
        turns.stop();
        EXPECT_GT(control.WaitingEvents(), waitingAtFreeze + 100) << "read into the journal";
        freeze.Thaw();
    }
    // Without the writer the loop would sit in the driver until the statement bound.
    EXPECT_LT(longestPause, db::kStatementBound / 2);
    EXPECT_LT(mostUnread, kMostUnread);
    EXPECT_TRUE(notAnswering);
    EXPECT_NE(std::find(shownStates.begin(), shownStates.end(), res::str::DatabaseNotAnswering),
              shownStates.end());

    ASSERT_TRUE(AllStoredAfterReturn(kServers * kEach, 40000));
    Stop();
    EXPECT_TRUE(dialogs->messages.empty()) << dialogs->messages[0];
    ExpectStoredOnceEach(kServers * kEach);
}

} // namespace
