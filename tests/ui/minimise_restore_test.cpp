// Minimising and restoring the main window with recording on and off, with and without
// unsaved changes: the window hides itself in the notification area only while recording
// runs with nothing unsaved; while minimised the status column stays empty.
#include <QApplication>
#include <gtest/gtest.h>

#include "config/ostrel_doc.h"
#include "link/rfid_server_recorder.h"
#include "platform/message_box.h"
#include "recording/recording_session.h"
#include "res/command_ids.h"
#include "res/strings.h"
#include "rfid_sim_process.h"
#include "ui/main_frame.h"
#include "ui/ostrel_view.h"
#include "window_fixture.h"

using namespace windowtest;
using namespace platform;

namespace {

enum class RestoreBy { TrayDoubleClick, TrayMenuCommand, TaskBar, Maximise };

struct MinimiseCase {
    const char* name;
    bool recording;
    bool modified;
    RestoreBy restoreBy;
};

class MinimiseRestore : public RecordingTest, public ::testing::WithParamInterface<MinimiseCase> {
protected:
    void Restore(RestoreBy how) {
        switch (how) {
        case RestoreBy::TrayDoubleClick:
            SendMessage(&Frame(), WM_TRAY_CALLBACK, 555, WM_LBUTTONDBLCLK);
            break;
        case RestoreBy::TrayMenuCommand:
            Frame().RouteCommand(res::cmd::RestoreWindow);
            break;
        case RestoreBy::TaskBar:
            Frame().showNormal();
            break;
        case RestoreBy::Maximise:
            Frame().showMaximized();
            break;
        }
    }
};

TEST_P(MinimiseRestore, HidesOnlyWhileRecordingWithNothingUnsaved) {
    const MinimiseCase& c = GetParam();
    const bool hides = c.recording && !c.modified;
    TrayShell shell;
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1", "--direct", "100000", "--rate", "20"}));
    // The second row, disabled, is another server: it is never connected.
    ASSERT_TRUE(
        StartApp({ServerLine(sim.Port(0)), ServerLine(sim.Port(0), {}, 2, 1, "127.0.0.2")}));
    DeliverPostedMessages();
    if (c.recording) {
        ToggleRecording();
        ASSERT_TRUE(WaitForCounts(0));
    }
    if (c.modified) {
        Doc().SetModifiedFlag(true);
    }

    PostMessage(&Frame(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(SpinUntil([&] { return hides ? Frame().isHidden() : Frame().isMinimized(); }));
    // Time for a hide that should not come.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
    EXPECT_TRUE(View().IsMinimized());
    EXPECT_EQ(Frame().isHidden(), hides);
    EXPECT_EQ(Frame().TrayIcon().IsShown(), hides);
    if (hides) {
        ASSERT_EQ(shell.operations, std::vector<unsigned>{NIM_ADD});
        EXPECT_EQ(shell.records[0].iconId, 555u);
        EXPECT_EQ(shell.records[0].callbackMessage, WM_TRAY_CALLBACK);
        EXPECT_EQ(shell.records[0].tip, "Veltrana - Ereigniserfassung läuft.");
        EXPECT_EQ(Frame().TrayIcon().MenuId(), 129u);
    } else {
        EXPECT_TRUE(shell.operations.empty());
    }
    EXPECT_EQ(StatusColumn(View()), (std::vector<std::string>{"", ""}));

    // Status messages while minimised change nothing, the recorder's own included.
    if (c.recording) {
        PostMessage(&View().Session(), WM_SOCKET_STATUS, 0,
                    reinterpret_cast<LPARAM>(Doc().servers[0]->recorder));
        DeliverPostedMessages();
        auto* recorder = static_cast<CRfidServerRecorder*>(Doc().servers[0]->recorder);
        const int counted = recorder->connection.DirectCount();
        EXPECT_TRUE(SpinUntil([&] { return recorder->connection.DirectCount() > counted + 2; }));
        EXPECT_EQ(StatusColumn(View()), (std::vector<std::string>{"", ""}));
    }

    Restore(c.restoreBy);
    ASSERT_TRUE(SpinUntil([&] { return !Frame().isHidden() && !Frame().isMinimized(); }));
    QApplication::processEvents();
    EXPECT_FALSE(View().IsMinimized());
    EXPECT_FALSE(Frame().TrayIcon().IsShown());
    if (hides) {
        EXPECT_EQ(shell.operations, (std::vector<unsigned>{NIM_ADD, NIM_DELETE}));
    } else {
        EXPECT_TRUE(shell.operations.empty());
    }
    if (c.recording) {
        // The recorder goes on counting between two ticks; the cell catches up at a tick.
        EXPECT_TRUE(SpinUntil([&] {
            return StatusCell(View(), 0) == Doc().servers[0]->recorder->GetStatusText();
        })) << StatusCell(View(), 0);
        EXPECT_NE(StatusCell(View(), 0).find("direkt gemeldete"), std::string::npos);
        EXPECT_EQ(StatusCell(View(), 1), res::LoadStr(res::str::DeviceDisabled));
    } else {
        EXPECT_EQ(StatusColumn(View()), (std::vector<std::string>{"", ""}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MinimiseRestore,
    ::testing::Values(
        MinimiseCase{"NotRecording", false, false, RestoreBy::TaskBar},
        MinimiseCase{"NotRecordingMaximised", false, false, RestoreBy::Maximise},
        MinimiseCase{"RecordingWithUnsavedChanges", true, true, RestoreBy::TaskBar},
        MinimiseCase{"RecordingHiddenDoubleClick", true, false, RestoreBy::TrayDoubleClick},
        MinimiseCase{"RecordingHiddenTrayMenu", true, false, RestoreBy::TrayMenuCommand},
        MinimiseCase{"RecordingMaximisedAfterwards", true, true, RestoreBy::Maximise}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordingTest, WithoutNotificationAreaTheWindowStaysOnTheTaskBar) {
    TrayShell shell(false);
    ASSERT_TRUE(StartApp({}));
    DeliverPostedMessages();
    ToggleRecording();
    ASSERT_TRUE(Recording());
    PostMessage(&Frame(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(SpinUntil([&] { return Frame().isMinimized(); }));
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
    EXPECT_FALSE(Frame().isHidden());
    EXPECT_FALSE(Frame().TrayIcon().IsShown());
    EXPECT_EQ(shell.operations, std::vector<unsigned>{NIM_ADD});
    Frame().showNormal();
    ASSERT_TRUE(SpinUntil([&] { return !Frame().isMinimized(); }));
    EXPECT_FALSE(View().IsMinimized());
}

} // namespace
