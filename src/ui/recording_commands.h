// Recording control of the device list (command 32788): starts and stops the recording
// session, colours the list, and rewrites the status cells of the servers whose state
// changed as the session reports them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/messages.h"
#include "recording/recording_session.h"

class COstrelView;
class RfidServer;

class CRecordingCommands {
public:
    CRecordingCommands(COstrelView& list, CRecordingSession& session);

    void OnRecordStartStop();
    void OnUpdateRecordStartStop(platform::CCmdUI& ui);
    void StartAllRecorders();
    void StopAllRecorders();

    bool IsRecording() const { return *recordingFlag != 0; }
    // The recording flag of the application object; the list's own until the
    // application points it at its flag.
    void SetRecordingFlag(int* flag) { recordingFlag = flag; }
    // Id of the running socket timer, 0 while recording is off.
    std::uintptr_t SocketTimer() const { return session.Control().SocketTimer(); }
    // Recording: the database, the socket timer, the recorders and the event journal.
    CRecordingControl& Control() { return session.Control(); }

private:
    void StartRecording();
    void StopRecording();
    void RecordingColourAndFlag(unsigned colour);
    std::vector<RfidServer*> ServerRecords();
    // Once per tick: the status cells of the rows whose recorder reported a change.
    void ShowStatusChanges();

    COstrelView& list;
    CRecordingSession& session;
    int ownRecordingFlag = 0;
    int* recordingFlag = &ownRecordingFlag;
};
