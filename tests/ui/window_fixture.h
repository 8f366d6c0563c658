// The program as it runs, in this process: the application object started with a
// configuration file, a SQLite3 data source in the test's ODBC ini named in the settings,
// the ODBC error dialog and message boxes answered by the test, and the simulator's
// servers on loopback.
#pragma once

#include <QColor>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ostrel_app.h"
#include "platform/gui/shell_notify_icon.h"
#include "platform/messages.h"

class COstrelView;
class CMainFrame;
class CDeviceRecorder;
class RfidServer;

namespace windowtest {

// Processes events until done() holds or timeoutMs has passed; returns done().
bool SpinUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// One line of a configuration file (without its line end).
std::string ServerLine(int port, const std::string& password = {}, int eventClass = 2,
                       int disabled = 0, const std::string& host = "127.0.0.1");

// The text shown in the status cell of row, and the whole status column.
std::string StatusCell(COstrelView& view, int row);
std::vector<std::string> StatusColumn(COstrelView& view);
// The list's background as set, and as it is painted (a pixel below the rows).
QColor ListBackground(COstrelView& view);
QColor PaintedBackground(COstrelView& view);
// The colour of a COLORREF (0x00BBGGRR).
QColor FromColorRef(unsigned colour);

int RecorderCount();

// A key typed in widget as the keyboard does it: the window's shortcuts first.
void TypeKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers);

// Stands in for a desktop's notification area: accepts every icon (or refuses all) and
// keeps the operations it was asked for.
class TrayShell {
public:
    explicit TrayShell(bool accept = true);
    ~TrayShell();
    TrayShell(const TrayShell&) = delete;
    TrayShell& operator=(const TrayShell&) = delete;

    bool accept;
    std::vector<unsigned> operations;
    std::vector<platform::NotifyIconData> records;

private:
    platform::ShellNotifyIconHandler previous;
};

class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a configuration of lines and starts the application with it; args come
    // before the file name (e.g. "-R"). The posted start-up commands are left queued.
    bool StartApp(const std::vector<std::string>& lines, const std::vector<std::string>& args = {});
    // ExitInstance and the end of the application object, as the program ends.
    void EndApp();

    COstrelView& View();
    CMainFrame& Frame();
    COstrelDoc& Doc() { return app->Document(); }
    bool Recording() const { return app && app->RecordingFlag() != 0; }
    // Command 32788 taken as the menu takes it.
    void ToggleRecording();
    // Waits until the status cell of row shows event counts of a live connection.
    bool WaitForCounts(int row, int timeoutMs = 5000);

    // The data source named in the settings (a new SQLite3 database per test).
    std::string dataSource;
    std::string dir;
    std::unique_ptr<COstrelApp> app;
    // Texts of the ODBC error dialogs and message boxes shown so far.
    std::vector<std::string> odbcErrors;
    std::vector<std::string> messages;
    // Answers the ODBC error dialog (IDOK unless set); called with the dialog's text.
    std::function<int(const std::string&)> onOdbcError;
};

} // namespace windowtest
