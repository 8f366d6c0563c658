// The PostgreSQL server stops for several seconds during recording and starts again: the
// control notices the lost connection, keeps the events in the journal, reconnects by
// itself and stores every event exactly once, with no dialog and no user action. The
// test starts a server of its own (the test command's one must stay up for the others).
#include <gtest/gtest.h>

#include <unistd.h>

#include "control_fixture.h"
#include "own_pg_server.h"
#include "rfid_sim_process.h"

using namespace journaltest;
using State = CRecordingControl::DatabaseState;

namespace {

class PostgresRestart : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        if (!dbtest::PgFromEnvironment() || access(kPgBin, X_OK) != 0) {
            GTEST_SKIP() << "no PostgreSQL server for the tests";
        }
    }
};

TEST_F(PostgresRestart, EveryEventIsStoredOnceAfterTheServerWasAwayForSeconds) {
    OwnPgServer pg;
    ASSERT_TRUE(pg.Start());
    store.Settings().dataSourceName = dbtest::AddPgDataSource(pg.Server(), "restart");

    RfidSimProcess sim;
    ASSERT_TRUE(
        sim.Start({"--servers", "3", "--direct", "300", "--rate", "40", "--duration", "60000"}));
    for (int i = 0; i < 3; ++i) {
        AddServer(sim.Port(static_cast<std::size_t>(i)));
    }
    ASSERT_TRUE(Start());
    StartRecorders();
    ASSERT_TRUE(SpinUntil([&] { return Delivered() >= 30; }));

    ASSERT_TRUE(pg.Control("stop"));
    ASSERT_TRUE(SpinUntil([&] { return control.State() == State::Reconnecting; }));
    // Several seconds away, while the servers go on sending.
    ASSERT_FALSE(SpinUntil([] { return false; }, 4000));
    EXPECT_GE(control.WaitingEvents(), 100u);
    EXPECT_GE(control.ReconnectAttempts(), 2) << "it kept trying";
    ASSERT_TRUE(pg.Control("start"));

    ASSERT_TRUE(AllStoredAfterReturn(900, 30000));
    Stop();
    EXPECT_TRUE(dialogs->messages.empty()) << dialogs->messages[0];

    ExpectStoredOnceEach(900);
}

TEST_F(PostgresRestart, AStartWhileTheServerIsDownRecordsAndStoresEverythingOnceItIsUp) {
    OwnPgServer pg;
    ASSERT_TRUE(pg.Start());
    store.Settings().dataSourceName = dbtest::AddPgDataSource(pg.Server(), "down");
    ASSERT_TRUE(pg.Control("stop"));

    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "2", "--buffered", "40", "--direct", "200", "--rate", "50",
                           "--duration", "60000"}));
    AddServer(sim.Port(0), 1, 2);
    AddServer(sim.Port(1), 2);
    ASSERT_TRUE(Start()) << "recording starts without the database";
    EXPECT_EQ(dialogs->messages.size(), 1u) << "the failed connect is shown";
    EXPECT_EQ(control.State(), State::Reconnecting);
    StartRecorders();
    ASSERT_TRUE(SpinUntil([&] { return sim.Count("RECV 1 1 770") == 1; }))
        << "the buffer is acknowledged once it is in the journal";
    ASSERT_TRUE(SpinUntil([&] { return control.WaitingEvents() >= 60; }));
    ASSERT_TRUE(pg.Control("start"));

    ASSERT_TRUE(AllStoredAfterReturn(240, 30000));
    Stop();
    EXPECT_EQ(dialogs->messages.size(), 1u) << "the reconnection shows nothing";

    COdbcConnection check;
    ASSERT_TRUE(check.DriverConnect("DSN=" + store.Settings().dataSourceName));
    ASSERT_TRUE(check.Execute("SELECT COUNT(*), COUNT(DISTINCT TagID), "
                              "SUM(CASE WHEN DeviceID=1 THEN 1 ELSE 0 END) FROM Events"));
    ASSERT_TRUE(check.Fetch());
    EXPECT_EQ(check.GetColumnText(1), "240");
    EXPECT_EQ(check.GetColumnText(2), "240");
    EXPECT_EQ(check.GetColumnText(3), "40");
}

} // namespace
