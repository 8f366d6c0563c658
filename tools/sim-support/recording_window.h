// The window that the recording control needs when it runs without the GUI: it passes
// socket notices and finished lookups to DispatchSocketMessage as the device list view
// does, takes status notices without showing them, and hands every tag event to the
// control as the main frame does. It is the main window while it lives. Header only, so
// that benchmarks can use it too.
#pragma once

#include "event/tag_event.h"
#include "link/async_tcp_socket.h"
#include "platform/messages.h"
#include "recording/recording_control.h"

class RecordingWindow : public platform::CMsgTarget {
public:
    explicit RecordingWindow(CRecordingControl& control) : control(control) {
        platform::SetMainWindow(this);
    }

    platform::LRESULT WindowProc(unsigned message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override {
        switch (message) {
        case platform::WM_SOCKET_NOTIFY:
        case platform::WM_SOCKET_RESOLVED:
            DispatchSocketMessage(message, wParam, lParam);
            return 1;
        case platform::WM_SOCKET_STATUS:
            return 1;
        case platform::WM_TAG_EVENT:
            return InsertEvent(static_cast<int>(wParam), reinterpret_cast<const TagEvent*>(lParam));
        default:
            return CMsgTarget::WindowProc(message, wParam, lParam);
        }
    }

protected:
    // Stores one delivered event; returns the control's answer (whether the event is held).
    virtual platform::LRESULT InsertEvent(int deviceId, const TagEvent* event) {
        return control.InsertEvent(deviceId, event);
    }

    CRecordingControl& Control() { return control; }

private:
    CRecordingControl& control;
};
