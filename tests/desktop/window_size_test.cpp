// The main window's stored size across starts on a desktop with a window manager that
// draws frames (openbox): the stored size is the outer one, stays what the user left,
// and is fitted to the screen's free area when it is larger.
#include <QApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>
#include <gtest/gtest.h>

#include "app/ostrel_app.h"
#include "desktop_check.h"
#include "desktop_wait.h"
#include "odbc_test_sources.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "test_environment.h"
#include "ui/main_frame.h"

namespace {

constexpr int kStarts = 3;

class WindowSizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testenv::HasDesktop()) {
            GTEST_SKIP() << "no X display";
        }
        testenv::ResetSettings();
        platform::WriteProfileString("Settings", "DataSource", dbtest::AddSqliteDataSource());
        path = testenv::MakeTempDir("size") + "/halle.ini";
        testenv::WriteFile(path, "QZRD1\r\n127.0.0.1\t1\t\t300\t2\tTor\t0x00\r\n");
    }

    QSize StoredSize() const {
        return {platform::GetProfileInt("Window", "SizeX", 0),
                platform::GetProfileInt("Window", "SizeY", 0)};
    }

    // One run as a user has it: start (with -R: recording, minimised or hidden in the
    // notification area), bring the window up, close it. Returns the outer size the
    // window had before it closed.
    QSize RunOnce(bool recordSwitch, QSize expectedOuter) {
        COstrelApp app;
        EXPECT_TRUE(app.InitInstance(recordSwitch ? std::vector<std::string>{"-R", path}
                                                  : std::vector<std::string>{path}));
        CMainFrame* frame = app.MainFrame();
        if (recordSwitch) {
            // Settled first: hidden in the notification area, or minimised without one.
            const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
            EXPECT_TRUE(desktoptest::WaitUntil([&] {
                return tray ? frame->isHidden() && frame->TrayIcon().IsShown()
                            : frame->isMinimized();
            }));
            frame->OnRestoreWindow();
        }
        desktoptest::WaitUntil([&] {
            return frame->isVisible() && frame->windowState() == Qt::WindowNoState &&
                   frame->windowHandle() && !frame->windowHandle()->frameMargins().isNull() &&
                   frame->OuterGeometry().size() == expectedOuter;
        });
        const QSize outer = frame->OuterGeometry().size();
        EXPECT_TRUE(frame->isVisible() && frame->windowState() == Qt::WindowNoState)
            << "visible " << frame->isVisible() << " state " << frame->windowState() << " tray "
            << frame->TrayIcon().IsShown();
        EXPECT_TRUE(frame->close());
        app.ExitInstance();
        return outer;
    }

    std::string path;
};

TEST_F(WindowSizeTest, StoredOuterSizeStaysAcrossStarts) {
    const QSize stored(700, 500);
    for (bool recordSwitch : {true, false}) {
        platform::WriteProfileInt("Window", "SizeX", stored.width());
        platform::WriteProfileInt("Window", "SizeY", stored.height());
        for (int start = 0; start < kStarts; ++start) {
            SCOPED_TRACE(::testing::Message()
                         << (recordSwitch ? "-R" : "plain") << " start " << start);
            EXPECT_EQ(RunOnce(recordSwitch, stored), stored);
            EXPECT_EQ(StoredSize(), stored);
        }
    }
}

TEST_F(WindowSizeTest, SizeLargerThanTheScreenIsFittedToItsFreeArea) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    for (bool recordSwitch : {true, false}) {
        SCOPED_TRACE(recordSwitch ? "-R" : "plain");
        platform::WriteProfileInt("Window", "SizeX", available.width() * 2);
        platform::WriteProfileInt("Window", "SizeY", available.height() * 2);
        const QSize outer = RunOnce(recordSwitch, available.size());
        EXPECT_EQ(outer, available.size());
        EXPECT_EQ(StoredSize(), available.size());
    }
}

} // namespace
