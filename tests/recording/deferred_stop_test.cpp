// A stop asked for while an event is being delivered (the insert's error dialog runs its
// own message loop) waits until the delivery has returned, so that no connection is
// destroyed under its own delivery; and however many stop requests pile up during nested
// deliveries, recording stops once and stays off.
#include <gtest/gtest.h>

#include "link/async_tcp_socket.h"
#include "link/device_recorder.h"
#include "odbc/odbc_connection.h"
#include "recording/recording_control.h"
#include "rfid_sim_process.h"
#include "session_fixture.h"

using namespace rectest;
using namespace platform;

namespace {

// An Events table that refuses every row, so that every insert opens the error dialog.
void MakeRefusingEventsTable(const std::string& dataSource) {
    ASSERT_TRUE(dbtest::RunOnDataSource(
        dataSource, {"CREATE TABLE Events (TagID CHAR( 16 ), Recorded TIMESTAMP, "
                     "Direction CHAR( 1 ), Filterset INT, DeviceID INT, CHECK (DeviceID < 0))"}));
}

// Gives the event loop a few more rounds, for any further posted command.
void Settle() {
    for (int i = 0; i < 20; ++i) {
        eventloop::SpinFor(1);
        DeliverPostedMessages();
    }
}

using DeferredStop = SessionTest;

// With one server, the stop comes in the dialog of its event. With two, the dialog of one
// server's failed event waits while the other server's event arrives: that one joins the
// journal without a dialog of its own; the user asks for the stop inside the dialog and
// then closes it either way ("Abbrechen" asks for the stop itself as well).
TEST_P(DeferredStop, StopRequestsDuringDeliveriesStopRecordingOnceTheyHaveReturned) {
    struct Case {
        const char* name;
        int servers;
        int answer;
    };
    for (const Case c : {Case{"one delivery", 1, IDOK}, Case{"nested, OK", 2, IDOK},
                         Case{"nested, Abbrechen", 2, IDCANCEL}}) {
        SCOPED_TRACE(c.name);
        // A new database each time, so a journal of its own: the events held by the last
        // case would wait for the next start.
        dataSource = IsPostgreSql() ? dbtest::AddPgDataSource(*dbtest::PgFromEnvironment())
                                    : dbtest::AddSqliteDataSource();
        session->DatabaseSettings().dataSourceName = dataSource;
        MakeRefusingEventsTable(dataSource);
        RfidSimProcess sim;
        ASSERT_TRUE(sim.Start({"--servers", QString::number(c.servers), "--direct", "1"}));
        servers.clear();
        for (int i = 0; i < c.servers; ++i) {
            AddServer(sim.Port(static_cast<std::size_t>(i)));
        }
        odbcErrors.clear();
        command.starts = 0;
        command.stops = 0;
        command.deferred = 0;
        bool recordingInside = false;
        int recordersInside = 0;
        int socketsInside = 0;
        std::size_t waitingInside = 0;
        onOdbcError = [&](const std::string&) {
            eventloop::SpinUntil([&] {
                return session->Control().WaitingEvents() >= static_cast<std::size_t>(c.servers);
            });
            waitingInside = session->Control().WaitingEvents();
            // The command arrives through the dialog's message loop, as any posted one does.
            PostMessage(&command, WM_COMMAND, res::cmd::RecordStartStop, 0);
            eventloop::SpinUntil([] { return PostedMessageCount() == 0; }, 2000);
            recordingInside = Recording();
            recordersInside = RecorderCount();
            socketsInside = SocketCount();
            return c.answer;
        };

        ToggleRecording();
        ASSERT_TRUE(eventloop::SpinUntil([&] { return !odbcErrors.empty() && !Recording(); }));
        EXPECT_TRUE(recordingInside) << "the stop came inside a delivery";
        EXPECT_EQ(recordersInside, c.servers);
        EXPECT_EQ(socketsInside, c.servers);
        EXPECT_EQ(waitingInside, static_cast<std::size_t>(c.servers))
            << "every event is in the journal";

        Settle();
        EXPECT_FALSE(Recording());
        EXPECT_EQ(recorderList, nullptr);
        EXPECT_EQ(socketList, nullptr);
        EXPECT_EQ(session->Control().SocketTimer(), 0u);
        EXPECT_FALSE(session->Control().KillTimer(CRecordingControl::IDT_SOCKET_TICK));
        EXPECT_EQ(odbcErrors.size(), 1u) << "one dialog, not one per event";
        EXPECT_EQ(command.deferred, 1);
        EXPECT_EQ(command.starts, 1);
        EXPECT_EQ(command.stops, 1);
        EXPECT_EQ(sim.Count("ACCEPT"), c.servers) << "recording did not start again";
        onOdbcError = nullptr;
    }
}

INSTANTIATE_ON_EACH_DATABASE(DeferredStop);

} // namespace
