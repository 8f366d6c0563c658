// The recording control as it runs, without the GUI: the recording session with a real
// event store on a SQLite3 file in a folder of its own (so the test can take the folder
// away and bring it back), the simulator's servers on loopback, and recorders for the
// ODBC error dialog and the message boxes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/rfid_server.h"
#include "db/event_store.h"
#include "event_loop_wait.h"
#include "link/device_recorder.h"
#include "link/rfid_server_recorder.h"
#include "odbc_test_sources.h"
#include "platform/message_box.h"
#include "recording/recording_control.h"
#include "recording/recording_session.h"
#include "rfid_sim_process.h"

namespace journaltest {

// Processes events (the recording timer ticks meanwhile) until done() or timeoutMs; the
// database's pace asks for a longer default than other tests wait.
inline bool SpinUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    return eventloop::SpinUntil(done, timeoutMs);
}
// Ticks the control by hand (the clock of its reconnection pauses) until done(), at most
// maxTicks times.
bool TickUntil(CRecordingControl& control, const std::function<bool()>& done, int maxTicks = 2000);
// Ticks the control by hand ticks times; the ticks (counted from 1) at which an attempt to
// reach the database began.
std::vector<int> TicksWithAttempts(CRecordingControl& control, int ticks);

// Bytes that wait unread in the socket of connection.
int Unread(const CRfidServerConnection& connection);

// visit(connection) for the connection of every recorder.
template <typename Visit> void ForEachConnection(Visit visit) {
    for (CDeviceRecorder* r = recorderList; r; r = r->next) {
        visit(static_cast<CRfidServerRecorder*>(r)->connection);
    }
}

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Records into the test command's PostgreSQL server instead of the SQLite3 file; false
    // when there is none (VELTRANA_PG_PORT unset).
    bool UsePostgreSql();
    // One configured server on the simulator's port.
    RfidServer& AddServer(int port, int eventClass = 2, int intervalSeconds = 300);
    bool Start();
    void StartRecorders();
    void Stop();

    // The database file's folder taken away and brought back.
    void TakeDatabaseAway();
    void BringDatabaseBack();
    // Root ignores file modes; the immutable flag binds it too.
    void MakeDatabaseReadOnly(bool readOnly);

    // Events made without its Filterset column, so that every insert fails with a
    // statement error rather than a lost connection.
    void CreateEventsLackingAColumn();
    // Records from one simulated server that reports count direct events, until all are
    // delivered and 20 further ticks have passed; false when they did not arrive.
    bool RecordDirectEvents(RfidSimProcess& sim, int count);
    // Records from two simulated servers that send 150 direct events each, 60 a second.
    bool RecordTwoSteadyServers(RfidSimProcess& sim);
    // Waits until count events are delivered (at most timeoutMs) and the journal has gone
    // into the database, the control storing again; false when that did not happen.
    bool AllStoredAfterReturn(int count, int timeoutMs = 20000);

    // The data source of the store holds count rows, each of another TagID.
    void ExpectStoredOnceEach(int count);
    // A statement's single number, on a connection of its own.
    long Count(const std::string& query);
    // The valid events all connections have delivered so far.
    int Delivered();

    std::string dataSource;
    std::string databaseFolder;
    std::string dataHome;
    std::vector<std::unique_ptr<RfidServer>> servers;
    CRecordingSession session;
    CEventStore& store = session.Store();
    CRecordingControl& control = session.Control();
    std::unique_ptr<dbtest::ErrorDialogRecorder> dialogs;
    std::vector<std::string> messages;
    std::vector<unsigned> shownStates;

private:
    platform::MessageBoxHandler previousMessageBox;
    bool away = false;
    bool readOnly = false;
};

} // namespace journaltest
