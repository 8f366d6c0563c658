// Measuring the receive path: a replaced global operator new that counts allocations, and
// a recording session that routes the socket messages as usual but only counts the tag
// events and status notices instead of storing and showing them.
// Defines the global allocation functions: include it in one source file of a program.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>

#include "link/device_recorder.h"
#include "platform/messages.h"
#include "recording/recording_control.h"
#include "recording/recording_session.h"

namespace counting {

// Allocations made by this thread so far.
inline thread_local long allocations = 0;

inline void* Allocate(std::size_t size) noexcept {
    ++allocations;
    return std::malloc(size ? size : 1);
}

inline void* AllocateOrThrow(std::size_t size) {
    if (void* p = Allocate(size)) {
        return p;
    }
    throw std::bad_alloc();
}

// The session's routing of socket messages and of its 100 ms tick (the session ticks the
// sockets also while it does not record); fetches the status text for every status
// notification and counts tag events.
class CountingView : public CRecordingSession {
public:
    platform::LRESULT WindowProc(unsigned message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override {
        switch (message) {
        case platform::WM_SOCKET_STATUS:
            textLength += reinterpret_cast<CDeviceRecorder*>(lParam)->GetStatusText().size();
            ++statusCount;
            return 0;
        case platform::WM_TAG_EVENT:
            ++events;
            return 0;
        default:
            return CRecordingSession::WindowProc(message, wParam, lParam);
        }
    }
    void OnTimer(std::uintptr_t id) override {
        if (id == CRecordingControl::IDT_SOCKET_TICK) {
            CRecordingSession::OnTimer(id);
            ++ticks;
        }
    }
    long events = 0;
    long statusCount = 0;
    long ticks = 0;
    std::size_t textLength = 0;
};

} // namespace counting

void* operator new(std::size_t size) {
    return counting::AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return counting::AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return counting::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return counting::Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
