// Recording control of the device list (command 32788): starts and stops recording,
// colours the list, and while recording runs delivers the events of the connections
// (WM_TAG_EVENT) and rewrites the status cells of the servers whose state changed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/messages.h"
#include "recording/recording_control.h"

class CEventStore;
class COstrelView;
class RfidServer;

class CRecordingCommands {
public:
    CRecordingCommands(COstrelView& list, CEventStore& store);

    void OnRecordStartStop();
    void OnUpdateRecordStartStop(platform::CCmdUI& ui);
    void StartAllRecorders();
    void StopAllRecorders();
    // The socket timer runs on the recording control; a tick that reaches the list is
    // passed on.
    void OnTimer(std::uintptr_t timerId);
    // WM_TAG_EVENT, passed on by the main frame: stores the event (InsertEvent).
    platform::LRESULT OnTagEvent(platform::WPARAM wParam, platform::LPARAM lParam);
    // WM_SOCKET_STATUS: marks recorder; the ticks rewrite the status cells of the rows of
    // every server whose recorder changed.
    void OnSocketStatus(const void* recorder);

    bool IsRecording() const { return *recordingFlag != 0; }
    // The recording flag of the application object; the list's own until the
    // application points it at its flag.
    void SetRecordingFlag(int* flag) { recordingFlag = flag; }
    // Id of the running socket timer, 0 while recording is off.
    std::uintptr_t SocketTimer() const { return control.SocketTimer(); }
    // Recording: the database, the socket timer, the recorders and the event journal.
    CRecordingControl& Control() { return control; }
    // The database state said last, again: for the tray icon that has just been shown.
    void ShowDatabaseStateAgain() {
        if (shownStateString != 0) {
            ShowDatabaseState(shownStateString, shownWaiting);
        }
    }

private:
    void StartRecording();
    void StopRecording();
    void RecordingColourAndFlag(unsigned colour);
    std::vector<RfidServer*> ServerRecords();
    // Once per tick: the status cells of the rows whose recorder reported a change.
    void ShowStatusChanges();
    // The database state while recording: in the status bar and in the tray tooltip.
    void ShowDatabaseState(unsigned stringId, int waiting);

    COstrelView& list;
    CRecordingControl control;
    int ownRecordingFlag = 0;
    int* recordingFlag = &ownRecordingFlag;
    // Events being delivered right now (nested through modal dialogs), and a stop that
    // waits for them.
    int deliveryDepth = 0;
    int stopPending = 0;
    unsigned shownStateString = 0;
    int shownWaiting = 0;
};
