// The main window: menu bar, toolbar with the data-source box, status bar, the device
// list as its view, and the routing of commands to the view, the frame and the
// application.
#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "ui/command_actions.h"
#include "ui/notify_icon.h"
#include "ui/tray_hiding.h"
#include "ui/window_size.h"

class QAction;
class QComboBox;
class QMenu;
class QTimer;
class QToolBar;
class COstrelDoc;
class COstrelView;
class CMainToolBar;
class CStatusPanes;
class CRecordingSession;

class CMainFrame : public QMainWindow, public platform::CMsgTarget {
    Q_OBJECT
public:
    // session: the recording session that the view drives and the status bar and the tray
    // icon observe; it outlives the frame. next receives the commands that neither the
    // view nor the frame handles (the application object).
    CMainFrame(COstrelDoc& document, CRecordingSession& session, platform::CMsgTarget* next);
    ~CMainFrame() override;

    COstrelView* GetActiveView() { return view; }

    // The data-source combo box (control 32780 on the toolbar): editable, sorted entries,
    // disabled at creation.
    QComboBox* DataSourceBox();
    QToolBar* ToolBar();

    // Text of the message pane (pane 0) of the status bar.
    void SetMessageText(const std::string& text);
    std::string GetMessageText() const;

    platform::LRESULT WindowProc(unsigned message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;
    bool OnCommand(unsigned commandId) override;
    bool OnUpdateCommandUI(platform::CCmdUI& ui) override;
    void OnSysCommand(platform::WPARAM command) override;

    // The update state of a command along view, frame and application; unclaimed
    // commands are disabled.
    platform::CCmdUI QueryCommand(unsigned commandId);
    // Routes a command as menus and accelerators do: a command that is disabled now
    // does nothing.
    bool RouteCommand(unsigned commandId);
    // Brings the enabled and checked states of every menu item and toolbar button up to
    // date (the frame does it by itself while idle and after every command).
    void UpdateCommandStates();
    // The action of a command's menu item and toolbar button (null when it has none).
    QAction* CommandAction(unsigned commandId) const;

    // Command 32791: the keyboard focus to the data-source box when the list has it, to
    // the list otherwise.
    void OnSwitchFocus();

    // Writes the outer size as "SizeX", "SizeY" of section "Window", unless the window
    // is minimised or hidden.
    void SaveWindowSize();
    // Position and size of the window with the window manager's frame.
    QRect OuterGeometry() const;

    // Sets the title from the document: "<file> - Veltrana", with "*" after the file while
    // it has unsaved changes.
    void UpdateTitle();

    // The program's state that the minimising reads: whether recording runs.
    void SetRecordingQuery(std::function<bool()> query) {
        tray.SetRecordingQuery(std::move(query));
    }
    CNotifyIcon& TrayIcon() { return tray.Icon(); }
    CTrayHiding& Tray() { return tray; }
    // Command 32789: the window back from the notification area or the task bar.
    void OnRestoreWindow();

    // Called when the window is asked to close; false keeps it open.
    void SetCloseHandler(std::function<bool()> handler) { closeHandler = std::move(handler); }
    // Called with the recent-file entries when the File menu opens.
    void SetRecentFiles(std::function<std::vector<std::string>()> provider) {
        commands.SetRecentFiles(std::move(provider));
    }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    QMenu* createPopupMenu() override;

private:
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    // The data-source box lost the keyboard focus.
    void OnDataSourceBoxKillFocus();

    COstrelDoc& document;
    CRecordingSession& session;
    platform::CMsgTarget* next;
    CWindowSize windowSize{*this};
    COstrelView* view = nullptr;
    std::unique_ptr<CMainToolBar> mainToolBar;
    std::unique_ptr<CStatusPanes> statusPanes;
    QTimer* idleTimer = nullptr;
    std::function<bool()> closeHandler;
    CTrayHiding tray{*this, document};
    CCommandActions commands{*this, [this](unsigned id) { return QueryCommand(id); },
                             [this](unsigned id) { return RouteCommand(id); }};
};
