#include "ui/tray_hiding.h"

#include <QTimer>
#include <QWidget>

#include "config/ostrel_doc.h"
#include "res/resource_ids.h"
#include "res/strings.h"
#include "ui/ostrel_view.h"
#include "ui/recording_commands.h"
#include "ui/tray_state_icon.h"

void CTrayHiding::OnWindowStateChange() {
    if (!view) {
        return;
    }
    if (window.isMinimized()) {
        OnMinimized();
    } else {
        OnRestored();
    }
}

void CTrayHiding::OnMinimized() {
    view->SetMinimized(true);
    view->ClearStatusColumn();
    const bool recording = isRecording && isRecording();
    // Without a notification area the icon cannot be shown, and the window stays on the
    // task bar.
    if (recording && !document.IsModified() &&
        icon.Show(res::id::ProgramIcon, res::str::TrayTip, res::id::TrayMenu)) {
        // A database that is unreachable already is said in the tip and the mark from the
        // start.
        view->RecordingCommands().ShowDatabaseStateAgain();
        QTimer::singleShot(0, &window, [this] {
            if (window.isMinimized() && icon.IsShown()) {
                window.hide();
            }
        });
    }
}

void CTrayHiding::OnRecordingStarted() {
    if (view && window.isMinimized() && !icon.IsShown()) {
        OnMinimized();
    }
}

void CTrayHiding::ShowDatabaseState(bool unreachable, const std::string& tip) {
    if (!icon.IsShown()) {
        return;
    }
    const QIcon programIcon = LoadIconResource(res::id::ProgramIcon);
    const std::string shownTip = tip.empty() ? res::LoadStr(res::str::TrayTip) : tip;
    icon.SetIconData(unreachable ? DatabaseUnreachableIcon(programIcon) : programIcon,
                     shownTip.c_str(), icon.MenuId());
}

void CTrayHiding::OnRestored() {
    // A state change that the window system reports for the window hidden in the
    // notification area (a minimise at start that raced the window manager's first
    // mapping) is no restore: the icon stays, or nothing would be left to restore from.
    if (!view->IsMinimized() || (window.isHidden() && icon.IsShown() && !restoring)) {
        return;
    }
    view->SetMinimized(false);
    view->RefreshStatusColumn();
    icon.Remove();
}

void CTrayHiding::RestoreWindow() {
    // Straight to the normal state: a detour through the minimised one would reach the
    // window manager later and hide the window again.
    restoring = true;
    window.showNormal();
    restoring = false;
    window.raise();
    window.activateWindow();
}
