// A recorder hidden in the notification area lives on when a dialog or a message box
// closes: the dialogs are owned by the hidden main window, and only the program's own
// exit paths end the program.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QWindow>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/ostrel_app.h"
#include "config/password_exposure.h"
#include "desktop_check.h"
#include "desktop_wait.h"
#include "modal_dialogs.h"
#include "odbc/gui/odbc_error_dlg.h"
#include "odbc/odbc_error_report.h"
#include "odbc_test_sources.h"
#include "platform/gui/qt_message_box.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "res/command_ids.h"
#include "test_environment.h"
#include "ui/main_frame.h"

namespace {

// The result of the event loop when the test itself ends it.
constexpr int kEndedByTest = 42;

enum class HideBy { RecordSwitch, MinimiseWhileRecording };

class TrayHiddenDialogsTest : public ::testing::TestWithParam<HideBy> {
protected:
    void SetUp() override {
        if (!testenv::HasDesktop() || !QSystemTrayIcon::isSystemTrayAvailable()) {
            GTEST_SKIP() << "no X desktop with a notification area";
        }
        testenv::ResetSettings();
        platform::WriteProfileString("Settings", "DataSource", dbtest::AddSqliteDataSource());
        // One server where nothing listens: recording runs, the server is refused.
        path = testenv::MakeTempDir("tray") + "/halle.ini";
        testenv::WriteFile(path, "QZRD1\r\n127.0.0.1\t1\t\t300\t2\tTor\t0x00\r\n");
        previous = platform::SetMessageBoxHandler(platform::ShowQtMessageBox);
    }
    void TearDown() override {
        dbguitest::StopAllWatches();
        if (previous) {
            platform::SetMessageBoxHandler(previous);
        }
    }

    std::string path;
    platform::MessageBoxHandler previous;
};

TEST_P(TrayHiddenDialogsTest, ClosingErrorDialogAndMessageBoxKeepsTheProgramRunning) {
    COstrelApp app;
    const bool recordSwitch = GetParam() == HideBy::RecordSwitch;
    ASSERT_TRUE(app.InitInstance(recordSwitch ? std::vector<std::string>{"-R", path}
                                              : std::vector<std::string>{path}));
    CMainFrame* frame = app.MainFrame();
    if (!recordSwitch) {
        // As a user does it: minimised once the window manager shows the window.
        ASSERT_TRUE(desktoptest::WaitUntil([&] {
            return frame->windowHandle() && frame->windowHandle()->isExposed() &&
                   !frame->windowHandle()->frameMargins().isNull();
        }));
        frame->RouteCommand(res::cmd::RecordStartStop);
        frame->showMinimized();
    }
    ASSERT_TRUE(
        desktoptest::WaitUntil([&] { return frame->isHidden() && frame->TrayIcon().IsShown(); }));
    ASSERT_EQ(app.RecordingFlag(), 1);

    QWidget* errorOwner = nullptr;
    QWidget* boxOwner = nullptr;
    int errorResult = -1;
    int boxResult = -1;
    // The error dialog's countdown runs out (its ticks driven here) and closes it; then a
    // message box opens and is answered.
    dbguitest::WhenModal<COdbcErrorDlg>([&](COdbcErrorDlg* dialog) {
        errorOwner = dialog->parentWidget();
        for (int tick = 0; tick <= COdbcErrorDlg::kCountdownSeconds; ++tick) {
            dialog->OnTimer(COdbcErrorDlg::kTimerId);
        }
    });
    QTimer::singleShot(0, [&] {
        errorResult = db::ShowOdbcError("[unixODBC]disk I/O error");
        dbguitest::WhenModal<QMessageBox>([&](QMessageBox* box) {
            boxOwner = box->parentWidget();
            box->defaultButton()->click();
        });
        boxResult = platform::ShowMessageBox(platform::MB_ICONWARNING, "Test");
        // A quit caused by the closing windows would be handled before this.
        QTimer::singleShot(500, [] { QCoreApplication::exit(kEndedByTest); });
    });
    EXPECT_EQ(QApplication::exec(), kEndedByTest);

    EXPECT_EQ(errorResult, platform::IDOK);
    EXPECT_EQ(boxResult, platform::IDOK);
    EXPECT_EQ(errorOwner, frame);
    EXPECT_EQ(boxOwner, frame);
    EXPECT_TRUE(frame->isHidden());
    EXPECT_EQ(app.RecordingFlag(), 1);
    app.ExitInstance();
}

// A start by -R while the database is away waits for its error dialog, and the window is
// minimised meanwhile; once recording runs (into the journal) the window still goes to
// the notification area instead of staying minimised without an icon.
TEST(TrayAfterUnreachableStart, TheWindowHidesAsAnIconOnceRecordingRuns) {
    if (!testenv::HasDesktop() || !QSystemTrayIcon::isSystemTrayAvailable()) {
        GTEST_SKIP() << "no X desktop with a notification area";
    }
    testenv::ResetSettings();
    const std::string folder = testenv::MakeTempDir("away");
    const std::string name = "away" + std::to_string(dbtest::NextNumber());
    dbtest::AppendDataSource(name, dbtest::kSqliteDriver,
                             {"Database=" + folder + "/gone/events.db"}, false);
    platform::WriteProfileString("Settings", "DataSource", name);
    const std::string path = testenv::MakeTempDir("tray") + "/halle.ini";
    testenv::WriteFile(path, "QZRD1\r\n127.0.0.1\t1\t\t300\t2\tTor\t0x00\r\n");

    bool dialogSeen = false;
    dbguitest::WhenModal<COdbcErrorDlg>([&](COdbcErrorDlg* dialog) {
        dialogSeen = true;
        for (int tick = 0; tick <= COdbcErrorDlg::kCountdownSeconds; ++tick) {
            dialog->OnTimer(COdbcErrorDlg::kTimerId);
        }
    });
    COstrelApp app;
    ASSERT_TRUE(app.InitInstance({"-R", path}));
    CMainFrame* frame = app.MainFrame();
    EXPECT_TRUE(desktoptest::WaitUntil([&] { return app.RecordingFlag() == 1; }));
    EXPECT_TRUE(
        desktoptest::WaitUntil([&] { return frame->isHidden() && frame->TrayIcon().IsShown(); }));
    EXPECT_TRUE(dialogSeen);
    dbguitest::StopAllWatches();
    app.ExitInstance();
}

// The warning about a configuration that gives its server passwords away comes once the
// unattended start records; the recorder still hides in the notification area and goes on.
TEST(TrayAfterExposedStart, ThePasswordWarningShowsOverTheHiddenRecorder) {
    if (!testenv::HasDesktop() || !QSystemTrayIcon::isSystemTrayAvailable()) {
        GTEST_SKIP() << "no X desktop with a notification area";
    }
    testenv::ResetSettings();
    platform::WriteProfileString("Settings", "DataSource", dbtest::AddSqliteDataSource());
    const std::string path = testenv::MakeTempDir("tray") + "/offen.ini";
    testenv::WriteFile(path, "QZRD1\r\n127.0.0.1\t1\tgeheim\t300\t2\tTor\t0x00\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    const auto previous = platform::SetMessageBoxHandler(platform::ShowQtMessageBox);

    COstrelApp app;
    std::string text;
    QWidget* owner = nullptr;
    int recordingWhenShown = -1;
    dbguitest::WhenModal<QMessageBox>([&](QMessageBox* box) {
        text = box->text().toStdString();
        owner = box->parentWidget();
        recordingWhenShown = app.RecordingFlag();
        box->grab().save(QString::fromStdString(testenv::ScreenshotDir() + "/exposed.png"));
        box->defaultButton()->click();
    });
    ASSERT_TRUE(app.InitInstance({"-R", path}));
    CMainFrame* frame = app.MainFrame();
    EXPECT_TRUE(desktoptest::WaitUntil([&] { return !text.empty(); }));
    EXPECT_EQ(text, config::PasswordExposureWarning(path));
    EXPECT_EQ(owner, frame);
    EXPECT_EQ(recordingWhenShown, 1) << "shown once the unattended start records";
    EXPECT_TRUE(
        desktoptest::WaitUntil([&] { return frame->isHidden() && frame->TrayIcon().IsShown(); }));
    EXPECT_EQ(app.RecordingFlag(), 1);
    dbguitest::StopAllWatches();
    app.ExitInstance();
    platform::SetMessageBoxHandler(previous);
}

INSTANTIATE_TEST_SUITE_P(HiddenInTray, TrayHiddenDialogsTest,
                         ::testing::Values(HideBy::RecordSwitch, HideBy::MinimiseWhileRecording),
                         [](const auto& info) {
                             return info.param == HideBy::RecordSwitch ? "RecordSwitch"
                                                                       : "MinimisedWhileRecording";
                         });

} // namespace
