// The main window: menu bar, view, and the routing of commands to the view, the frame
// and the application.
#pragma once

#include <QMainWindow>

#include <map>

#include "platform/messages.h"

class QAction;
class QMenu;
class COstrelDoc;
class COstrelView;

class CMainFrame : public QMainWindow, public platform::CMsgTarget {
    Q_OBJECT
public:
    // next receives the commands that neither the view nor the frame handles (the
    // application object).
    CMainFrame(COstrelDoc& document, platform::CMsgTarget* next);
    ~CMainFrame() override;

    COstrelView* GetActiveView() { return view; }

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

    // Sets the title from the document: "<file> - Veltrana".
    void UpdateTitle();

    // Called when the window is asked to close; false keeps it open.
    void SetCloseHandler(std::function<bool()> handler) { closeHandler = std::move(handler); }
    // Called with the recent-file entries when the File menu opens.
    void SetRecentFiles(std::function<std::vector<std::string>()> provider) {
        recentFiles = std::move(provider);
    }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenus();
    void CreateAccelerators();
    void UpdateMenu(QMenu* menu);
    void FillRecentFiles(QMenu* menu);

    COstrelDoc& document;
    platform::CMsgTarget* next;
    COstrelView* view = nullptr;
    std::map<unsigned, QAction*> actions;
    std::map<unsigned, QAction*> accelerators;
    QAction* recentPlaceholder = nullptr;
    std::vector<QAction*> recentActions;
    std::function<bool()> closeHandler;
    std::function<std::vector<std::string>()> recentFiles;
};
