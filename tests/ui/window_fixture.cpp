#include "window_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QWidget>
#include <QtCore/qtestsupport_core.h>

#include "link/async_tcp_socket.h"
#include "link/device_recorder.h"
#include "modal_dialogs.h"
#include "odbc/odbc_error_report.h"
#include "odbc_test_sources.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "res/command_ids.h"
#include "test_environment.h"
#include "ui/main_frame.h"
#include "ui/ostrel_view.h"
#include "ui/server_list_model.h"

// Offers a key to the shortcut map as the window system does (exported by QtGui).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                               Qt::KeyboardModifiers mods, const QString& text,
                                               bool autorep, ushort count);

namespace windowtest {

namespace {
db::OdbcErrorHandler previousErrorHandler;
platform::MessageBoxHandler previousMessageBox;
} // namespace

bool SpinUntil(const std::function<bool()>& done, int timeoutMs) {
    return QTest::qWaitFor(done, timeoutMs);
}

std::string ServerLine(int port, const std::string& password, int eventClass, int disabled,
                       const std::string& host) {
    return host + "\t" + std::to_string(port) + "\t" + password + "\t300\t" +
           std::to_string(eventClass) + "\t\t" + (disabled ? "0x01" : "0x00");
}

std::string StatusCell(COstrelView& view, int row) {
    return view.Rows().data(view.Rows().index(row, column::kStatus)).toString().toStdString();
}

std::vector<std::string> StatusColumn(COstrelView& view) {
    std::vector<std::string> cells;
    for (int row = 0; row < view.GetItemCount(); ++row) {
        cells.push_back(StatusCell(view, row));
    }
    return cells;
}

QColor ListBackground(COstrelView& view) {
    return view.palette().color(QPalette::Base);
}

QColor PaintedBackground(COstrelView& view) {
    const QImage image = view.viewport()->grab().toImage();
    return image.pixelColor(image.width() - 3, image.height() - 3);
}

QColor FromColorRef(unsigned colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

int RecorderCount() {
    int n = 0;
    for (CDeviceRecorder* r = recorderList; r; r = r->next) {
        ++n;
    }
    return n;
}

void TypeKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers) {
    if (qt_sendShortcutOverrideEvent(widget, 0, key, modifiers, QString(), false, 1)) {
        return;
    }
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
}

TrayShell::TrayShell(bool accept) : accept(accept) {
    previous = platform::SetShellNotifyIconHandler(
        [this](unsigned operation, const platform::NotifyIconData& data) {
            operations.push_back(operation);
            records.push_back(data);
            return this->accept;
        });
}

TrayShell::~TrayShell() {
    platform::SetShellNotifyIconHandler(previous);
}

void RecordingTest::SetUp() {
    testenv::ResetSettings();
    dir = testenv::MakeTempDir("recording");
    dataSource = dbtest::AddSqliteDataSource("rec");
    previousMessageBox = platform::SetMessageBoxHandler([this](unsigned, const std::string& text) {
        messages.push_back(text);
        return platform::IDOK;
    });
}

void RecordingTest::TearDown() {
    EndApp();
    dbguitest::StopAllWatches();
    platform::SetMessageBoxHandler(previousMessageBox);
    ASSERT_EQ(recorderList, nullptr);
    ASSERT_EQ(socketList, nullptr);
}

bool RecordingTest::StartApp(const std::vector<std::string>& lines,
                             const std::vector<std::string>& args) {
    std::string text = "QZRD1\r\n";
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    const std::string path = dir + "/servers.ini";
    testenv::WriteFile(path, text);
    platform::WriteProfileString("Settings", "DataSource", dataSource);

    app = std::make_unique<COstrelApp>();
    std::vector<std::string> all = args;
    all.push_back(path);
    const bool started = app->InitInstance(all);
    // After InitInstance, which installs the real dialog.
    previousErrorHandler = db::SetOdbcErrorHandler([this](const std::string& text) {
        odbcErrors.push_back(text);
        return onOdbcError ? onOdbcError(text) : platform::IDOK;
    });
    return started;
}

void RecordingTest::EndApp() {
    if (!app) {
        return;
    }
    app->ExitInstance();
    app.reset();
    db::SetOdbcErrorHandler(previousErrorHandler);
    previousErrorHandler = nullptr;
}

COstrelView& RecordingTest::View() {
    return *app->MainFrame()->GetActiveView();
}

CMainFrame& RecordingTest::Frame() {
    return *app->MainFrame();
}

void RecordingTest::ToggleRecording() {
    Frame().RouteCommand(res::cmd::RecordStartStop);
}

bool RecordingTest::WaitForCounts(int row, int timeoutMs) {
    return SpinUntil(
        [&] { return StatusCell(View(), row).find("direkt gemeldete") != std::string::npos; },
        timeoutMs);
}

} // namespace windowtest
