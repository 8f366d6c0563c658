// Minimising and restoring the main window: while recording runs with nothing unsaved,
// a minimised window hides itself as an icon in the notification area.
#pragma once

#include <functional>
#include <string>

#include "res/resource_ids.h"
#include "ui/notify_icon.h"
#include "ui/tray_state_icon.h"

class QWidget;
class COstrelDoc;
class COstrelView;

class CTrayHiding {
public:
    CTrayHiding(QWidget& window, COstrelDoc& document) : window(window), document(document) {}

    // The list that is told about minimising; nothing happens before it is set.
    void SetView(COstrelView* list) { view = list; }
    // The program's state that the minimising reads: whether recording runs.
    void SetRecordingQuery(std::function<bool()> query) { isRecording = std::move(query); }
    CNotifyIcon& Icon() { return icon; }

    // What the icon says of the database while recording runs, as the recording session
    // reports it (string stringId with the number of waiting events, 0 when all is well):
    // a database that is away gives it the database's look, and the state its tooltip.
    // Kept for an icon shown later.
    void ShowDatabaseState(unsigned stringId, int waiting);

    // The window was minimised, restored or maximised.
    void OnWindowStateChange();
    // Recording has started: a window minimised while the start waited (an error or login
    // dialog of a start by -R) hides itself now.
    void OnRecordingStarted();
    // Recording has stopped: a shown icon takes the stopped look.
    void OnRecordingStopped();
    // The window back from the notification area or the task bar.
    void RestoreWindow();

    // The look that the icon has now: stopped, the database away, or recording.
    TrayLook Look() const;

private:
    void OnMinimized();
    void OnRestored();
    // Gives a shown icon the look and tooltip of the state now.
    void ShowLook();
    // Adds the icon, or changes the shown one, in the look and tooltip of the state now,
    // with menuId; false when the notification area refused it.
    bool SetLook(unsigned menuId);

    QWidget& window;
    COstrelDoc& document;
    COstrelView* view = nullptr;
    std::function<bool()> isRecording;
    CNotifyIcon icon{res::id::TrayIcon};
    // RestoreWindow is bringing the window back (its state changes are a restore).
    bool restoring = false;
    // The database state said last while recording runs.
    bool databaseAway = false;
    std::string databaseTip;
};
