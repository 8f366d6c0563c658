#include "recording/recording_session.h"

#include "db/event_store.h"
#include "event/tag_event.h"
#include "link/async_tcp_socket.h"
#include "link/device_recorder.h"
#include "res/menus.h"

using namespace platform;

CRecordingSession::CRecordingSession() : store(std::make_unique<CEventStore>()), control(*store) {
    store->hooks.showStatusText = [this](unsigned id, int value) {
        if (hooks.showStatusText) {
            hooks.showStatusText(id, value);
        }
    };
    store->hooks.isRecording = [this] { return hooks.isRecording ? hooks.isRecording() : false; };
    control.hooks.showDatabaseState = [this](unsigned id, int waiting) {
        if (hooks.showDatabaseState) {
            hooks.showDatabaseState(id, waiting);
        }
    };
    control.hooks.showStatusChanges = [this] {
        if (hooks.showStatusChanges) {
            hooks.showStatusChanges();
        }
    };
}

CRecordingSession::~CRecordingSession() = default;

int CRecordingSession::Start(const std::vector<RfidServer*>& servers) {
    stopPending = false;
    if (!control.Start(servers)) {
        return 0;
    }
    control.StartAllRecorders(this);
    return 1;
}

void CRecordingSession::Stop(const std::vector<RfidServer*>& servers) {
    stopPending = false;
    control.Stop(servers);
}

bool CRecordingSession::DeferStop() {
    if (!IsRunning() || deliveryDepth == 0) {
        return false;
    }
    stopPending = true;
    return true;
}

LRESULT CRecordingSession::WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SOCKET_NOTIFY:
    case WM_SOCKET_RESOLVED:
        DispatchSocketMessage(message, wParam, lParam);
        return 1;
    case WM_SOCKET_STATUS:
        // Only marked here: the rows follow once per tick, however many notices came.
        if (!statusPaused) {
            control.NoteStatus(reinterpret_cast<const void*>(lParam));
        }
        return 1;
    case WM_TAG_EVENT:
        return DeliverTagEvent(wParam, lParam);
    default:
        return CMsgTarget::WindowProc(message, wParam, lParam);
    }
}

void CRecordingSession::OnTimer(std::uintptr_t timerId) {
    control.OnTimer(timerId);
}

LRESULT CRecordingSession::DeliverTagEvent(WPARAM wParam, LPARAM lParam) {
    ++deliveryDepth;
    const LRESULT held =
        control.InsertEvent(static_cast<int>(wParam), reinterpret_cast<const TagEvent*>(lParam));
    if (--deliveryDepth == 0 && stopPending) {
        stopPending = false;
        // A failed insert that the user gave up on has posted the stop itself; a second
        // command would start recording again.
        if (!control.StopPosted()) {
            PostMessage(commandTarget, WM_COMMAND, res::cmd::RecordStartStop, 0);
        }
    }
    return held;
}

CDatabaseSettings& CRecordingSession::DatabaseSettings() {
    return store->settings;
}

void CRecordingSession::LoadDatabaseSettings() {
    store->LoadDatabaseSettings();
}

void CRecordingSession::SaveDatabaseSettings() {
    store->SaveDatabaseSettings();
}

void CRecordingSession::SetCommandTarget(CMsgTarget* target) {
    commandTarget = target;
    store->hooks.commandTarget = target;
}

namespace recording {

std::string StatusTextOf(CDeviceRecorder* recorder) {
    return recorder ? recorder->GetStatusText() : std::string();
}

} // namespace recording
