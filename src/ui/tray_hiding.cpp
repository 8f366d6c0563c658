#include "ui/tray_hiding.h"

#include <QTimer>
#include <QWidget>

#include "config/ostrel_doc.h"
#include "res/resource_ids.h"
#include "res/strings.h"
#include "ui/database_state_text.h"
#include "ui/ostrel_view.h"
#include "ui/recording_commands.h"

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
    // Added in the look of the state now (tooltip 129 while all is well, menu 129): a
    // database that is unreachable already is said in the tip and the mark from the start.
    if (recording && !document.IsModified() && SetLook(res::id::TrayMenu)) {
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
    ShowLook();
}

void CTrayHiding::OnRecordingStopped() {
    // A later start reports its database anew.
    databaseAway = false;
    databaseTip.clear();
    ShowLook();
}

void CTrayHiding::ShowDatabaseState(unsigned stringId, int waiting) {
    databaseAway = DatabaseStateIsAway(stringId);
    databaseTip = stringId ? res::LoadStr(res::str::ProgramTitle) + " - " +
                                 DatabaseStateText(stringId, waiting)
                           : std::string();
    ShowLook();
}

TrayLook CTrayHiding::Look() const {
    if (!isRecording || !isRecording()) {
        return TrayLook::Stopped;
    }
    return databaseAway ? TrayLook::DatabaseAway : TrayLook::Recording;
}

void CTrayHiding::ShowLook() {
    if (icon.IsShown()) {
        SetLook(icon.MenuId());
    }
}

bool CTrayHiding::SetLook(unsigned menuId) {
    const TrayLook look = Look();
    std::string tip = res::LoadStr(res::str::TrayTip);
    if (look == TrayLook::Stopped) {
        tip = res::LoadStr(res::str::TrayTipStopped);
    } else if (!databaseTip.empty()) {
        tip = databaseTip;
    }
    return icon.SetIconData(TrayStateIcon(look), tip.c_str(), menuId) != 0;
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
