// Recording control of the device list: command 32788 starts and stops recording, and
// while it runs the view is the window of every server connection.
#include <QComboBox>

#include "config/ostrel_doc.h"
#include "link/async_tcp_socket.h"
#include "link/rfid_server_recorder.h"
#include "res/strings.h"
#include "ui/ostrel_view.h"

using namespace platform;

namespace {

constexpr std::uintptr_t IDT_SOCKET_TICK = 1541;
constexpr unsigned kTickPeriodMs = 100;
constexpr unsigned kDatabaseAccessString = 333;
constexpr unsigned kReadyString = 57345;

} // namespace

void COstrelView::OnRecordStartStop() {
    if (IsRecording() && deliveryDepth > 0) {
        // A modal dialog inside an event's delivery let this command through: the
        // delivering connection must outlive its record, so the stop waits until the
        // outermost delivery has returned.
        stopPending = 1;
        return;
    }
    if (IsRecording()) {
        StopRecording();
    } else {
        StartRecording();
    }
}

LRESULT COstrelView::OnTagEvent(WPARAM wParam, LPARAM lParam) {
    ++deliveryDepth;
    const LRESULT stored = db::OnTagEventMessage(eventStore, wParam, lParam);
    if (--deliveryDepth == 0 && stopPending) {
        stopPending = 0;
        // An insert that failed after the user gave up has posted the stop itself; a second
        // command would start recording again.
        if (stored || !eventStore.connection.userCancelled) {
            PostMessage(this, WM_COMMAND, db::kRecordingCommand, 0);
        }
    }
    return stored;
}

void COstrelView::StartRecording() {
    ShowStatusText(kDatabaseAccessString, 0);
    if (!eventStore.OpenDatabase(1)) {
        ShowStatusText(kReadyString, 0);
        return;
    }
    socketTimer = SetTimer(IDT_SOCKET_TICK, kTickPeriodMs);
    for (auto& server : GetDocument().servers) {
        const int deviceId = eventStore.RegisterDevice(*server);
        // The recorder puts itself into recorderList, which owns it from here on.
        server->recorder = new CRfidServerRecorder(*server, deviceId);
    }
    ShowStatusText(kReadyString, 0);
    StartAllRecorders();
    RefreshStatusColumn();
    RecordingColourAndFlag(kRecordingColour);
}

void COstrelView::StopRecording() {
    eventStore.connection.Close();
    KillTimer(socketTimer);
    socketTimer = 0;
    // Cleared first, so the last status messages of the closing connections match no row.
    for (auto& server : GetDocument().servers) {
        server->recorder = nullptr;
    }
    StopAllRecorders();
    DestroyAllRecorders();
    ClearStatusColumn();
    RecordingColourAndFlag(kIdleColour);
}

void COstrelView::RecordingColourAndFlag(unsigned colour) {
    SetListColour(colour);
    viewport()->update();
    *recordingFlag = *recordingFlag ? 0 : 1;
}

void COstrelView::StartAllRecorders() {
    for (CDeviceRecorder* recorder = recorderList; recorder;) {
        CDeviceRecorder* next = recorder->next;
        recorder->Start(this);
        recorder = next;
    }
}

void COstrelView::StopAllRecorders() {
    for (CDeviceRecorder* recorder = recorderList; recorder;) {
        CDeviceRecorder* next = recorder->next;
        recorder->Stop();
        recorder = next;
    }
}

void COstrelView::OnTimer(std::uintptr_t timerId) {
    if (timerId == IDT_SOCKET_TICK) {
        DispatchSocketMessage(WM_TIMER, 0, 0);
    }
}

void COstrelView::OnSocketStatus(const void* recorder) {
    for (auto& server : GetDocument().servers) {
        if (server->recorder != recorder) {
            continue;
        }
        const int row = FindServerRow(server.get());
        if (row >= 0) {
            SetStatusCell(row, server->recorder->GetStatusText());
        }
    }
}
