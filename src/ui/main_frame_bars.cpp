// The toolbar, the status bar and the toolbar's context menu of the main window.
#include <QAction>
#include <QMenu>
#include <QStatusBar>

#include "res/command_ids.h"
#include "ui/main_frame.h"
#include "ui/main_toolbar.h"
#include "ui/status_panes.h"

void CMainFrame::CreateToolBar() {
    mainToolBar =
        std::make_unique<CMainToolBar>(*this, commands, [this] { OnDataSourceBoxKillFocus(); });
}

QComboBox* CMainFrame::DataSourceBox() {
    return mainToolBar->DataSourceBox();
}

QToolBar* CMainFrame::ToolBar() {
    return mainToolBar->Bar();
}

void CMainFrame::CreateStatusBar() {
    statusPanes = std::make_unique<CStatusPanes>(statusBar());
}

void CMainFrame::SetMessageText(const std::string& text) {
    statusPanes->SetMessageText(text);
}

std::string CMainFrame::GetMessageText() const {
    return statusPanes->GetMessageText();
}

QMenu* CMainFrame::createPopupMenu() {
    // The toolbar's context menu: the two switches of the "Ansicht" menu.
    auto* menu = new QMenu(this);
    for (unsigned id : {res::cmd::ViewToolbar, res::cmd::ViewStatusBar}) {
        if (QAction* action = CommandAction(id)) {
            commands.Update(action, id);
            menu->addAction(action);
        }
    }
    return menu;
}
