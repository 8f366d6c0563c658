/*
 * Drives the recording control for tests on real sockets and a database of each test's own. SetUp
 * prepares the data source and replaces the message box handler; a test then adds servers, calls
 * Start and after it StartRecorders, and TearDown undoes whatever is still in force. Delivered
 * counts on the connections what has arrived, while Count and ExpectStoredOnceEach read the
 * database over separate connections, so a test can compare the two ends.
 */
#include "control_fixture.h"

#include <QCoreApplication>
#include <QDir>

#include <sys/ioctl.h>

#include <cstdlib>

#include "link/async_tcp_socket.h"
#include "link/device_recorder.h"
#include "link/rfid_server_recorder.h"
#include "test_environment.h"

using namespace platform;

namespace journaltest {

bool TickUntil(CRecordingControl& control, const std::function<bool()>& done, int maxTicks) {
    // done() is asked before each tick, so a condition that already holds costs none, and one that
    // is always false runs exactly maxTicks ticks.
    for (int i = 0; i < maxTicks && !done(); ++i) {
        control.Tick();
        // A tick stands for 100 ms of the timer: the database writer has that long for the
        // job it runs. Between two ticks the loop turns for up to a millisecond, so that on
        // a busy machine the simulator's bytes arrive within the ticks a test allows,
        // instead of the ticks running out before the first one.
        control.WaitForWriter(std::chrono::milliseconds(CRecordingControl::kTickPeriodMs));
        eventloop::SpinUntil(done, 1);
    }
    // Asked once more, because the last tick or the loop's turn after it may have fulfilled the
    // condition.
    return done();
}

int Unread(const CRfidServerConnection& connection) {
    int waiting = 0;
    // A closed socket or a failed ioctl counts as 0, so 0 does not show that the connection is
    // open.
    return connection.SocketHandle() >= 0 &&
                   ::ioctl(connection.SocketHandle(), FIONREAD, &waiting) == 0
               ? waiting
               : 0;
}

std::vector<int> TicksWithAttempts(CRecordingControl& control, int ticks) {
    std::vector<int> attemptsAt;
    for (int tick = 1; tick <= ticks; ++tick) {
        const int before = control.ReconnectAttempts();
        control.Tick();
        if (control.ReconnectAttempts() != before) {
            attemptsAt.push_back(tick);
        }
    }
    return attemptsAt;
}

void ControlTest::SetUp() {
    // Every test has its own data folder, so its own journal.
    dataHome = testenv::MakeTempDir("data-home");
    // The session is a member and already constructed here, so only what looks the variable up
    // from now on sees this folder.
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    databaseFolder = testenv::MakeTempDir("database");
    dataSource = "journal" + std::to_string(dbtest::NextNumber());
    dbtest::AppendDataSource(dataSource, dbtest::kSqliteDriver,
                             {"Database=" + databaseFolder + "/events.db"});
    store.Settings().dataSourceName = dataSource;
    store.Settings().quickConnect = 1;
    QObject::connect(&session, &CRecordingSession::DatabaseStateChanged,
                     [this](unsigned id, int) { shownStates.push_back(id); });
    dialogs = std::make_unique<dbtest::ErrorDialogRecorder>();
    // Answers at once with IDOK, so no box waits for a user; the texts stay in messages for the
    // test.
    previousMessageBox = SetMessageBoxHandler([this](unsigned, const std::string& text) {
        messages.push_back(text);
        return IDOK;
    });
}

void ControlTest::TearDown() {
    // A failed ASSERT leaves a test early, with its recorders possibly still running.
    if (control.IsRunning()) {
        Stop();
    }
    // Comes before the folder is renamed back, since an immutable folder cannot be renamed.
    MakeDatabaseReadOnly(false);
    if (away) {
        BringDatabaseBack();
    }
    SetMessageBoxHandler(previousMessageBox);
    dialogs.reset();
    // Both lists are global: an entry left behind would reach into the next test.
    EXPECT_EQ(recorderList, nullptr);
    EXPECT_EQ(socketList, nullptr);
}

bool ControlTest::UsePostgreSql() {
    const auto server = dbtest::PgFromEnvironment();
    if (!server) {
        return false;
    }
    // Changes dataSource as well as the setting, because Count connects through dataSource.
    dataSource = dbtest::AddPgDataSource(*server);
    store.Settings().dataSourceName = dataSource;
    return true;
}

RfidServer& ControlTest::AddServer(int port, int eventClass, int intervalSeconds) {
    auto server = std::make_unique<RfidServer>();
    server->host = "127.0.0.1";
    server->port = static_cast<std::uint16_t>(port);
    server->eventClass = eventClass;
    server->interval = intervalSeconds;
    server->comment = "Tor " + std::to_string(servers.size() + 1);
    servers.push_back(std::move(server));
    // The reference survives later additions: the vector may move its pointers, but not the
    // servers they own.
    return *servers.back();
}

static std::vector<RfidServer*> Records(std::vector<std::unique_ptr<RfidServer>>& servers) {
    std::vector<RfidServer*> records;
    for (auto& server : servers) {
        records.push_back(server.get());
    }
    return records;
}

bool ControlTest::Start() {
    return control.Start(Records(servers)) == 1;
}

void ControlTest::StartRecorders() {
    control.StartAllRecorders(&session);
}

void ControlTest::Stop() {
    control.Stop(Records(servers));
}

void ControlTest::TakeDatabaseAway() {
    ASSERT_TRUE(QDir().rename(QString::fromStdString(databaseFolder),
                              QString::fromStdString(databaseFolder + ".away")));
    // Reached only if the rename succeeded, as ASSERT_TRUE returns otherwise; TearDown thus brings
    // back only a folder that is gone.
    away = true;
}

void ControlTest::BringDatabaseBack() {
    ASSERT_TRUE(QDir().rename(QString::fromStdString(databaseFolder + ".away"),
                              QString::fromStdString(databaseFolder)));
    away = false;
}

void ControlTest::MakeDatabaseReadOnly(bool on) {
    // Spares tests that never set the flag the chattr call, which needs privileges, when TearDown
    // clears it.
    if (on == readOnly) {
        return;
    }
    // The flag on the file stops writes to it, the one on the folder stops SQLite creating its
    // journal file there.
    const std::string command = std::string("chattr ") + (on ? "+i" : "-i") + " '" +
                                databaseFolder + "/events.db' '" + databaseFolder + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    readOnly = on;
}

long ControlTest::Count(const std::string& query) {
    COdbcConnection connection;
    if (!connection.DriverConnect("DSN=" + dataSource) || !connection.Execute(query) ||
        !connection.Fetch()) {
        // Tells a failed connection or query from a count of 0.
        return -1;
    }
    return std::strtol(connection.GetColumnText(1).c_str(), nullptr, 10);
}

void ControlTest::ExpectStoredOnceEach(int count) {
    COdbcConnection check;
    // Takes the name from the settings, not from dataSource, so it also fits a test that changed
    // only the setting.
    ASSERT_TRUE(check.DriverConnect("DSN=" + store.Settings().dataSourceName));
    ASSERT_TRUE(check.Execute("SELECT COUNT(*), COUNT(DISTINCT TagID) FROM Events"));
    ASSERT_TRUE(check.Fetch());
    EXPECT_EQ(check.GetColumnText(1), std::to_string(count));
    // With count 3, one event lost and another stored twice still gives 3 rows, but only 2
    // distinct tags.
    EXPECT_EQ(check.GetColumnText(2), std::to_string(count));
}

void ControlTest::CreateEventsLackingAColumn() {
    COdbcConnection setup;
    ASSERT_TRUE(setup.DriverConnect("DSN=" + dataSource));
    // SQLite accepts DATETIME as a column type, PostgreSQL does not, so this suits the SQLite
    // source only.
    ASSERT_TRUE(setup.Execute("CREATE TABLE Events (TagID CHAR( 16 ), Recorded DATETIME, "
                              "Direction CHAR( 1 ), DeviceID INT)"));
}

bool ControlTest::RecordDirectEvents(RfidSimProcess& sim, int count) {
    if (!sim.Start({"--servers", "1", "--direct", QString::number(count)})) {
        return false;
    }
    AddServer(sim.Port(0));
    if (!Start()) {
        return false;
    }
    StartRecorders();
    if (!SpinUntil([&] { return Delivered() == count; })) {
        return false;
    }
    // The condition never holds, so all 20 ticks run; the true that follows promises delivery, not
    // storage.
    TickUntil(
        control, [] { return false; }, 20);
    return true;
}

bool ControlTest::RecordTwoSteadyServers(RfidSimProcess& sim) {
    if (!sim.Start({"--servers", "2", "--direct", "150", "--rate", "60"})) {
        return false;
    }
    AddServer(sim.Port(0));
    AddServer(sim.Port(1));
    if (!Start()) {
        return false;
    }
    // Returns while events are still arriving: 150 at 60 a second take about 2.5 seconds, in which
    // a test can disturb the database.
    StartRecorders();
    return true;
}

bool ControlTest::AllStoredAfterReturn(int count, int timeoutMs) {
    using State = CRecordingControl::DatabaseState;
    // Ticking by hand begins only once exactly count events have arrived; if they do not in time,
    // && skips it and the result is false.
    const bool stored =
        SpinUntil([&] { return Delivered() == count; }, timeoutMs) && TickUntil(control, [&] {
            return control.WaitingEvents() == 0 && control.State() == State::Storing;
        });
    // The writer may have stored the last ones after the tick: the next tick takes its end
    // and shows the state.
    control.Tick();
    // Checked again because the tick above may have changed the state.
    return stored && control.WaitingEvents() == 0 && control.State() == State::Storing;
}

int ControlTest::Delivered() {
    int n = 0;
    // Walks the live recorders, so the sum has to be read before Stop, after which the list is
    // empty.
    for (CDeviceRecorder* r = recorderList; r; r = r->next) {
        // The cast is unchecked and relies on every recorder in the list being a
        // CRfidServerRecorder.
        const auto& connection = static_cast<CRfidServerRecorder*>(r)->connection;
        n += connection.DirectCount() + connection.BufferedCount();
    }
    return n;
}

} // namespace journaltest
