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

class PostgresRestart : public ControlTest {};

TEST_F(PostgresRestart, EveryEventIsStoredOnceAfterTheServerWasAwayForSeconds) {
    if (!dbtest::PgFromEnvironment() || access(kPgBin, X_OK) != 0) {
        GTEST_SKIP() << "no PostgreSQL server for the tests";
    }
    OwnPgServer pg;
    ASSERT_TRUE(pg.Start());
    store.settings.dataSourceName = dbtest::AddPgDataSource(pg.Server(), "restart");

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

} // namespace
