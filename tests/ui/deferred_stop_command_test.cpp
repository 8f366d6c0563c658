// Command 32788 reaching the window while an event is being delivered (the insert's error
// dialog runs its own message loop): the device list leaves the stop to the session, which
// carries it out once the delivery has returned; the list then shows recording off.
#include <QApplication>
#include <gtest/gtest.h>

#include "link/async_tcp_socket.h"
#include "link/device_recorder.h"
#include "odbc/odbc_connection.h"
#include "platform/message_box.h"
#include "res/command_ids.h"
#include "rfid_sim_process.h"
#include "ui/main_frame.h"
#include "ui/ostrel_view.h"
#include "window_fixture.h"

using namespace windowtest;
using namespace platform;

namespace {

// An Events table that refuses every row, so that every insert opens the error dialog.
void MakeRefusingEventsTable(const std::string& dataSource) {
    COdbcConnection setup;
    ASSERT_TRUE(setup.DriverConnect("DSN=" + dataSource));
    ASSERT_TRUE(setup.Execute("CREATE TABLE Events (TagID CHAR( 16 ), Recorded DATETIME, "
                              "Direction CHAR( 1 ), Filterset INT, DeviceID INT, "
                              "CHECK (DeviceID < 0))"));
}

// Gives the event loop a few more rounds, for any further posted command.
void Settle() {
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        DeliverPostedMessages();
    }
}

class DeferredStop : public RecordingTest {
protected:
    void ExpectStoppedForGood() {
        Settle();
        EXPECT_FALSE(Recording());
        EXPECT_EQ(Frame().QueryCommand(res::cmd::RecordStartStop).checked, 0);
        EXPECT_EQ(StatusColumn(View()), std::vector<std::string>(View().GetItemCount(), ""));
    }

    // What the window looked like from inside the dialog, after the stop had arrived.
    bool recordingInside = false;
    int recordersInside = 0;
};

TEST_F(DeferredStop, AStopCommandDuringTheInsertsErrorDialogWaitsForTheDelivery) {
    MakeRefusingEventsTable(dataSource);
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1", "--direct", "1"}));
    ASSERT_TRUE(StartApp({ServerLine(sim.Port(0))}));
    DeliverPostedMessages();
    onOdbcError = [&](const std::string&) {
        // The command arrives through the dialog's message loop, as any posted one does.
        PostMessage(&Frame(), WM_COMMAND, res::cmd::RecordStartStop, 0);
        SpinUntil([] { return PostedMessageCount() == 0; }, 2000);
        recordingInside = Recording();
        recordersInside = RecorderCount();
        return IDOK;
    };

    ToggleRecording();
    ASSERT_TRUE(Recording());
    ASSERT_TRUE(SpinUntil([&] { return !odbcErrors.empty(); }));
    ASSERT_TRUE(SpinUntil([&] { return !Recording(); }));
    EXPECT_TRUE(recordingInside);
    EXPECT_EQ(recordersInside, 1);
    ExpectStoppedForGood();
    EXPECT_EQ(odbcErrors.size(), 1u);
}

} // namespace
