// Command 32788 starting and stopping recording in the running program, as the window
// shows it: the colours of the list, the check mark, the status bar, the status cells,
// the data source setup offered at the start, the login asked again while the window is
// shown, -R hiding to the tray, and closing the window while recording.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "datasource/gui/login_dlg.h"
#include "datasource/gui/new_data_source_dlg.h"
#include "link/async_tcp_socket.h"
#include "link/device_recorder.h"
#include "modal_dialogs.h"
#include "odbc/odbc_connection.h"
#include "odbc_test_sources.h"
#include "password_pg_server.h"
#include "platform/profile.h"
#include "recording/recording_control.h"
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

void ExpectIdle(COstrelView& view, CMainFrame& frame) {
    EXPECT_EQ(ListBackground(view), FromColorRef(COstrelView::kIdleColour));
    EXPECT_EQ(PaintedBackground(view), FromColorRef(COstrelView::kIdleColour));
    EXPECT_EQ(frame.QueryCommand(res::cmd::RecordStartStop).checked, 0);
    EXPECT_FALSE(frame.CommandAction(res::cmd::RecordStartStop)->isChecked());
}

using RecordStartStop = RecordingTest;

TEST_F(RecordStartStop, TurnsTheListYellowAndChecksTheCommandUntilCtrlRStopsIt) {
    ASSERT_TRUE(StartApp({}));
    DeliverPostedMessages();

    ToggleRecording();
    ASSERT_TRUE(Recording());
    EXPECT_EQ(ListBackground(View()), FromColorRef(COstrelView::kRecordingColour));
    EXPECT_EQ(PaintedBackground(View()), FromColorRef(COstrelView::kRecordingColour));
    EXPECT_EQ(Frame().QueryCommand(res::cmd::RecordStartStop).checked, 1);
    EXPECT_TRUE(Frame().CommandAction(res::cmd::RecordStartStop)->isChecked());
    EXPECT_EQ(Frame().GetMessageText(), "Bereit");

    // Ctrl+R in the list, as the user stops it.
    Frame().activateWindow();
    QApplication::processEvents();
    TypeKey(&View(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(Recording());
    ExpectIdle(View(), Frame());
}

// A start that leaves recording off: no data source (and its setup dialog cancelled), or
// the user gave up in the error dialog of the failed open.
struct RefusedStart {
    const char* name;
    // Makes the data source (or leaves it missing) and returns its name.
    std::function<std::string()> makeDataSource;
    bool offersSetup;
};

class RefusedStartTest : public RecordingTest,
                         public ::testing::WithParamInterface<RefusedStart> {};

TEST_P(RefusedStartTest, LeavesTheListWhiteAndItsStatusCellsEmpty) {
    dataSource = GetParam().makeDataSource();
    onOdbcError = [](const std::string&) { return IDCANCEL; };
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1"}));
    ASSERT_TRUE(StartApp({ServerLine(sim.Port(0))}));
    DeliverPostedMessages();
    bool offered = false;
    dbguitest::WhenModal<CNewDataSourceDlg>([&](CNewDataSourceDlg* dialog) {
        offered = true;
        dialog->reject();
    });

    ToggleRecording();
    EXPECT_FALSE(Recording());
    EXPECT_EQ(offered, GetParam().offersSetup);
    EXPECT_EQ(Frame().GetMessageText(), "Bereit");
    ExpectIdle(View(), Frame());
    EXPECT_EQ(StatusColumn(View()), std::vector<std::string>{""});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedStartTest,
    ::testing::Values(
        RefusedStart{"MissingDataSourceAndSetupCancelled",
                     [] { return std::string("Nirgends Datenbank"); }, true},
        RefusedStart{"AbbrechenInTheErrorDialog",
                     [] { return dbtest::AddUnreachableSqliteDataSource("unreachable"); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The database is not there at the start: recording runs all the same into the journal,
// the list is yellow and the status bar says how many events wait.
TEST_F(RecordStartStop, WithTheDatabaseUnreachableTheStatusBarCountsTheWaitingEvents) {
    dataSource = dbtest::AddUnreachableSqliteDataSource("unreachableStart");
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1", "--direct", "5"}));
    ASSERT_TRUE(StartApp({ServerLine(sim.Port(0))}));
    DeliverPostedMessages();

    ToggleRecording();
    ASSERT_TRUE(Recording());
    EXPECT_EQ(ListBackground(View()), FromColorRef(COstrelView::kRecordingColour));
    EXPECT_TRUE(SpinUntil([&] {
        return Frame().GetMessageText().rfind("Datenbank nicht erreichbar - 5 ", 0) == 0;
    })) << Frame().GetMessageText();

    ToggleRecording();
    EXPECT_FALSE(Recording());
    ExpectIdle(View(), Frame());
}

// A login that is needed and cancelled at the start: recording runs into the journal, and
// once an attempt without it has failed while the window is shown, the login is asked for
// again; with it the database is reached and the events are stored.
TEST_F(RecordStartStop, ALoginCancelledAtTheStartIsAskedForAgainWhileTheWindowIsShown) {
    dbtest::PasswordPgServer& pg = dbtest::PasswordPgServer::Instance();
    if (!pg.Ready()) {
        GTEST_SKIP() << "no PostgreSQL server for the tests";
    }
    dataSource = pg.AddDataSourceWithoutPassword("login");
    platform::WriteProfileInt("Settings", "QuickConnect", 0);
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1", "--direct", "5"}));
    ASSERT_TRUE(StartApp({ServerLine(sim.Port(0))}));
    DeliverPostedMessages();
    int logins = 0;
    dbguitest::WhenModal<CLoginDlg>([&](CLoginDlg* dialog) {
        ++logins;
        dialog->reject();
    });
    ToggleRecording();
    ASSERT_TRUE(Recording()) << "recording goes on without the login";
    ASSERT_EQ(logins, 1);
    ASSERT_TRUE(
        SpinUntil([&] { return View().RecordingCommands().Control().WaitingEvents() == 5; }));

    dbguitest::WhenModal<CLoginDlg>(
        [&](CLoginDlg* dialog) {
            ++logins;
            dialog->UserNameEdit()->setText(QString::fromStdString(pg.User()));
            dialog->PasswordEdit()->setText(dbtest::PasswordPgServer::kPassword);
            dialog->accept();
        },
        15000);
    ASSERT_TRUE(SpinUntil(
        [&] {
            return View().RecordingCommands().Control().State() ==
                       CRecordingControl::DatabaseState::Storing &&
                   View().RecordingCommands().Control().WaitingEvents() == 0;
        },
        15000));
    EXPECT_EQ(logins, 2);
    ToggleRecording();
    COdbcConnection check;
    check.SetUserName(pg.User());
    check.SetPassword(dbtest::PasswordPgServer::kPassword);
    ASSERT_TRUE(check.Connect(dataSource));
    ASSERT_TRUE(check.Execute("SELECT COUNT(*) FROM Events") && check.Fetch());
    EXPECT_EQ(check.GetColumnText(1), "5");
}

TEST_F(RecordStartStop, SwitchRWithoutDatabaseRecordsAndHidesToTheTray) {
    TrayShell shell;
    dataSource = dbtest::AddUnreachableSqliteDataSource("unreachableR");
    ASSERT_TRUE(StartApp({ServerLine(2683)}, {"-R"}));
    ASSERT_TRUE(SpinUntil([&] { return Frame().isHidden(); }));
    QApplication::processEvents();
    EXPECT_TRUE(Recording());
    EXPECT_EQ(odbcErrors.size(), 1u);
    ASSERT_FALSE(shell.records.empty());
    EXPECT_TRUE(SpinUntil([&] {
        return shell.records.back().tip.find("Datenbank nicht erreichbar") != std::string::npos;
    })) << shell.records.back().tip;
    EXPECT_NE(recorderList, nullptr);
}

TEST_F(RecordStartStop, EveryRowShowsTheStatusOfItsServersRecorder) {
    RfidSimProcess sim;
    ASSERT_TRUE(
        sim.Start({"--servers", "2", "--refused", "1", "--password", "richtig", "--direct", "3"}));
    ASSERT_TRUE(StartApp({ServerLine(sim.Port(0), "richtig"), ServerLine(sim.Port(1), "falsch"),
                          ServerLine(sim.RefusedPorts()[0]), ServerLine(sim.Port(1), {}, 2, 1)}));
    DeliverPostedMessages();

    ToggleRecording();
    ASSERT_TRUE(Recording());
    ASSERT_TRUE(WaitForCounts(0));
    ASSERT_TRUE(SpinUntil([&] {
        return StatusCell(View(), 0).find("0 gepufferte Ereignisse, 3 direkt") == 0 &&
               StatusCell(View(), 1) == res::LoadStr(res::str::WrongPassword) &&
               StatusCell(View(), 2).rfind("[10061]", 0) == 0;
    })) << StatusCell(View(), 0)
        << " | " << StatusCell(View(), 1) << " | " << StatusCell(View(), 2);
    // Rows 1 and 3 are one server: the disabled row shows the enabled row's recorder.
    EXPECT_EQ(StatusCell(View(), 3), StatusCell(View(), 1));

    ToggleRecording();
    EXPECT_FALSE(Recording());
    EXPECT_EQ(StatusColumn(View()), (std::vector<std::string>{"", "", "", ""}));
}

TEST_F(RecordStartStop, StatusMessagesAfterTheStopLeaveTheCellsEmpty) {
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1", "--direct", "100000", "--rate", "50"}));
    ASSERT_TRUE(StartApp({ServerLine(sim.Port(0)), ServerLine(sim.Port(0))}));
    DeliverPostedMessages();
    ToggleRecording();
    ASSERT_TRUE(WaitForCounts(0));
    const auto stale = reinterpret_cast<LPARAM>(Doc().servers[0]->recorder);

    ToggleRecording();
    ASSERT_FALSE(Recording());
    EXPECT_EQ(StatusColumn(View()), (std::vector<std::string>{"", ""}));
    // After the closing connections' own last messages, one more for the gone recorder.
    PostMessage(&View().Session(), WM_SOCKET_STATUS, 0, stale);
    DeliverPostedMessages();
    EXPECT_EQ(StatusColumn(View()), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(Doc().servers[0]->statusText, "");
}

TEST_F(RecordStartStop, ClosingTheWindowWhileRecordingIsNoStopAndTheEndLeavesNoRecorder) {
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "2", "--direct", "100000", "--rate", "20"}));
    ASSERT_TRUE(StartApp({ServerLine(sim.Port(0)), ServerLine(sim.Port(1))}));
    DeliverPostedMessages();
    ToggleRecording();
    ASSERT_TRUE(WaitForCounts(0));
    ASSERT_TRUE(WaitForCounts(1));

    Frame().close();
    EXPECT_TRUE(Frame().isHidden());
    EXPECT_TRUE(Recording()) << "closing is no stop command";
    EndApp();
    EXPECT_EQ(recorderList, nullptr);
    EXPECT_EQ(socketList, nullptr);
}

} // namespace
