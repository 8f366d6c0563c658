// A database server that has vanished from the network answers no connect until the
// login timeout. The attempt to reach it again must not hold the ticks: the servers'
// events keep arriving and wait in the journal, and no second attempt starts meanwhile.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include "control_fixture.h"
#include "event/tag_event.h"
#include "loopback_address.h"
#include "rfid_sim_process.h"

using namespace journaltest;
using State = CRecordingControl::DatabaseState;

namespace {

// A PostgreSQL data source on a loopback port where the connection is taken and nothing
// is ever said: the driver waits for the server's greeting until its login timeout.
class SilentServer {
public:
    SilentServer() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = testenv::LoopbackAddress();
        if (listener >= 0 &&
            ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener, 4) == 0) {
            port = testenv::BoundPort(listener);
        }
    }
    ~SilentServer() { Close(); }
    // The waiting connect is reset and ends at once.
    void Close() {
        if (listener >= 0) {
            ::close(listener);
            listener = -1;
        }
    }
    int Port() const { return port; }
    // A PostgreSQL data source that leads here; returns its name.
    std::string AddDataSource() const {
        const std::string name = "silent" + std::to_string(dbtest::NextNumber());
        dbtest::AppendDataSource(
            name, dbtest::kPgDriver,
            {"Servername=127.0.0.1", "Port=" + std::to_string(port), "Database=events"});
        return name;
    }

private:
    int listener = -1;
    int port = 0;
};

} // namespace

TEST_F(ControlTest, AnAttemptWaitingForASilentServerHoldsNoTickAndLosesNoEvent) {
    SilentServer silent;
    ASSERT_GT(silent.Port(), 0);
    const std::string silentSource = silent.AddDataSource();

    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1", "--direct", "400", "--rate", "100"}));
    AddServer(sim.Port(0));
    ASSERT_TRUE(Start());
    StartRecorders();
    ASSERT_TRUE(SpinUntil([&] { return Delivered() >= 5; }));

    // The database is lost, and its data source now leads to the silent server.
    TakeDatabaseAway();
    store.Settings().dataSourceName = silentSource;
    ASSERT_TRUE(TickUntil(control, [&] { return control.ReconnectPending(); }));
    EXPECT_EQ(control.State(), State::Reconnecting);
    EXPECT_EQ(control.ReconnectAttempts(), 1);

    // While the attempt waits, the ticks go on: events arrive and are journaled, and the
    // attempts that fall due meanwhile start nothing.
    const std::size_t waitingAtStart = control.WaitingEvents();
    ASSERT_TRUE(TickUntil(control, [&] { return control.WaitingEvents() >= waitingAtStart + 30; }));
    EXPECT_TRUE(control.ReconnectPending()) << "the silent server still holds the attempt";
    EXPECT_EQ(control.ReconnectAttempts(), 1);

    // The silent server goes, the database comes back: every event is stored once.
    silent.Close();
    ASSERT_TRUE(SpinUntil([&] { return !control.ReconnectPending(); }));
    store.Settings().dataSourceName = dataSource;
    BringDatabaseBack();
    ASSERT_TRUE(SpinUntil([&] { return Delivered() == 400; }, 20000));
    ASSERT_TRUE(TickUntil(
        control, [&] { return control.State() == State::Storing && control.WaitingEvents() == 0; },
        3000));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events"), 400);
    EXPECT_TRUE(dialogs->messages.empty());
}

// Stopping does not wait for the silent server; the next run records and stores as usual
// while the forgotten attempt still waits.
TEST_F(ControlTest, AnAttemptStillWaitingWhenRecordingStopsHoldsUpNeitherStopNorTheNextRun) {
    SilentServer silent;
    ASSERT_GT(silent.Port(), 0);
    const std::string silentSource = silent.AddDataSource();
    AddServer(1, 2).disabled = 1;
    ASSERT_TRUE(Start());
    TakeDatabaseAway();
    TagEvent event{1, {1, 2, 3, 4, 5, 6, 7, 8}, 24, 5, 17, 0, 12, 30, 45, 1};
    EXPECT_EQ(control.InsertEvent(1, &event), 1) << "held by the journal";
    store.Settings().dataSourceName = silentSource;
    ASSERT_TRUE(TickUntil(control, [&] { return control.ReconnectPending(); }));

    Stop();
    EXPECT_TRUE(control.ReconnectPending()) << "the stop did not wait for the attempt";

    store.Settings().dataSourceName = dataSource;
    BringDatabaseBack();
    ASSERT_TRUE(Start());
    EXPECT_EQ(control.State(), State::Storing);
    ASSERT_TRUE(TickUntil(control, [&] { return control.WaitingEvents() == 0; }));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events"), 1);
    silent.Close();
    ASSERT_TRUE(SpinUntil([&] { return !control.ReconnectPending(); }));
    TickUntil(
        control, [] { return false; }, 20);
    EXPECT_EQ(control.State(), State::Storing) << "the forgotten attempt changed nothing";
    Stop();
}
