// Measuring the receive path: a replaced global operator new that counts allocations, and
// a receiver standing in for the device list view and the main frame that only counts.
// Defines the global allocation functions: include it in one source file of a program.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>

#include "link/async_tcp_socket.h"
#include "link/device_recorder.h"
#include "platform/messages.h"
#include "recording/recording_control.h"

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

// Passes socket messages and its 100 ms tick to DispatchSocketMessage, fetches the
// status text for every status notification, counts tag events.
class CountingView : public platform::CMsgTarget {
public:
    platform::LRESULT WindowProc(unsigned message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override {
        switch (message) {
        case platform::WM_SOCKET_NOTIFY:
        case platform::WM_SOCKET_RESOLVED:
            DispatchSocketMessage(message, wParam, lParam);
            return 0;
        case platform::WM_SOCKET_STATUS:
            textLength += reinterpret_cast<CDeviceRecorder*>(lParam)->GetStatusText().size();
            ++statusCount;
            return 0;
        case platform::WM_TAG_EVENT:
            ++events;
            return 0;
        default:
            return CMsgTarget::WindowProc(message, wParam, lParam);
        }
    }
    void OnTimer(std::uintptr_t id) override {
        if (id == CRecordingControl::IDT_SOCKET_TICK) {
            DispatchSocketMessage(platform::WM_TIMER, 0, 0);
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
