#include "ui/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>

#include "config/ostrel_doc.h"
#include "res/menus.h"
#include "res/strings.h"
#include "ui/ostrel_view.h"

using namespace platform;

CMainFrame::CMainFrame(COstrelDoc& document, CMsgTarget* next) : document(document), next(next) {
    view = new COstrelView(document, this);
    setCentralWidget(view);
    CreateMenus();
    UpdateTitle();
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::CreateMenus() {
    for (const res::MenuPopup& popup : res::MainMenu()) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(popup.text));
        for (const res::MenuItem& item : popup.items) {
            if (!item.text) {
                menu->addSeparator();
                continue;
            }
            // The text after "\t" is the German shortcut label; the keys themselves come
            // from the accelerator table.
            QAction* action = menu->addAction(QString::fromUtf8(item.text));
            const unsigned id = item.command;
            connect(action, &QAction::triggered, this, [this, id] { RouteCommand(id); });
            actions[id] = action;
            if (id == res::cmd::FileMru1) {
                recentPlaceholder = action;
            }
        }
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
    }
    CreateAccelerators();
}

void CMainFrame::CreateAccelerators() {
    std::map<unsigned, QList<QKeySequence>> keys;
    for (const res::Accelerator& accelerator : res::MainAccelerators()) {
        keys[accelerator.command].append(QKeySequence(QString::fromLatin1(accelerator.key)));
    }
    for (const auto& [id, sequences] : keys) {
        auto* action = new QAction(this);
        action->setShortcuts(sequences);
        action->setShortcutContext(Qt::WindowShortcut);
        const unsigned command = id;
        connect(action, &QAction::triggered, this, [this, command] { RouteCommand(command); });
        addAction(action);
        accelerators[id] = action;
    }
}

void CMainFrame::FillRecentFiles(QMenu* menu) {
    for (QAction* action : recentActions) {
        menu->removeAction(action);
        delete action;
    }
    recentActions.clear();
    const std::vector<std::string> files = recentFiles ? recentFiles() : std::vector<std::string>{};
    recentPlaceholder->setVisible(files.empty());
    recentPlaceholder->setEnabled(false);
    for (std::size_t i = 0; i < files.size() && i < 4; ++i) {
        auto* action =
            new QAction(QString("&%1 %2").arg(i + 1).arg(QString::fromStdString(files[i])), menu);
        menu->insertAction(recentPlaceholder, action);
        const unsigned id = res::cmd::FileMru1 + static_cast<unsigned>(i);
        connect(action, &QAction::triggered, this, [this, id] { RouteCommand(id); });
        recentActions.push_back(action);
    }
}

void CMainFrame::UpdateMenu(QMenu* menu) {
    for (QAction* action : menu->actions()) {
        for (const auto& [id, known] : actions) {
            if (known == action && action != recentPlaceholder) {
                const CCmdUI ui = QueryCommand(id);
                action->setEnabled(ui.enabled);
                action->setCheckable(ui.checked != 0 || action->isCheckable());
                action->setChecked(ui.checked != 0);
            }
        }
    }
    if (recentPlaceholder && menu->actions().contains(recentPlaceholder)) {
        FillRecentFiles(menu);
    }
}

CCmdUI CMainFrame::QueryCommand(unsigned commandId) {
    CCmdUI ui;
    ui.id = commandId;
    if ((view && view->OnUpdateCommandUI(ui)) || OnUpdateCommandUI(ui) ||
        (next && next->OnUpdateCommandUI(ui))) {
        return ui;
    }
    ui.enabled = false;
    return ui;
}

bool CMainFrame::RouteCommand(unsigned commandId) {
    if (!QueryCommand(commandId).enabled) {
        return false;
    }
    return (view && view->OnCommand(commandId)) || OnCommand(commandId) ||
           (next && next->OnCommand(commandId));
}

LRESULT CMainFrame::WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        return RouteCommand(LoWord(wParam)) ? 1 : 0;
    }
    return CMsgTarget::WindowProc(message, wParam, lParam);
}

bool CMainFrame::OnCommand(unsigned commandId) {
    if (commandId == res::cmd::AppExit) {
        close();
        return true;
    }
    return false;
}

bool CMainFrame::OnUpdateCommandUI(CCmdUI& ui) {
    return ui.id == res::cmd::AppExit;
}

void CMainFrame::OnSysCommand(WPARAM command) {
    if (command == SC_MINIMIZE) {
        showMinimized();
    } else if (command == SC_RESTORE) {
        showNormal();
    }
}

void CMainFrame::UpdateTitle() {
    setWindowTitle(QString::fromStdString(document.GetTitle() + " - " + res::LoadStr(57344)));
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (closeHandler && !closeHandler()) {
        event->ignore();
        return;
    }
    event->accept();
}
