// The receive path allocates nothing per message: from the socket notification through
// the protocol, the tag event to the main window and the status notification to the
// status text. Counted with a replaced global operator new.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <new>

#include "link/rfid_server_recorder.h"
#include "link_test_support.h"
#include "rfid_sim_process.h"

namespace {

thread_local long allocations = 0;

void* Allocate(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    ++allocations;
    return std::malloc(size ? size : 1);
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

namespace {

using namespace platform;

// The view and the main frame as the receive path meets them, without storing anything.
class CountingWindow : public CMsgTarget {
public:
    LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_SOCKET_NOTIFY:
        case WM_SOCKET_RESOLVED:
            DispatchSocketMessage(message, wParam, lParam);
            return 0;
        case WM_SOCKET_STATUS:
            textLength += reinterpret_cast<CDeviceRecorder*>(lParam)->GetStatusText().size();
            ++statusCount;
            return 0;
        case WM_TAG_EVENT:
            ++events;
            return 0;
        default:
            return CMsgTarget::WindowProc(message, wParam, lParam);
        }
    }
    long events = 0;
    long statusCount = 0;
    std::size_t textLength = 0;
};

void SpinUntilEvents(const CountingWindow& window, long count) {
    linktest::SpinUntil([&] { return window.events >= count; }, 20000);
}

} // namespace

TEST(ReceivePath, AllocatesNothingPerMessage) {
    constexpr long kWarmUp = 500;
    constexpr long kEvents = 5000;
    RfidSimProcess sim;
    ASSERT_TRUE(
        sim.Start({"--direct", QString::number(kEvents), "--quiet", "--duration", "60000"}));
    CountingWindow window;
    SetMainWindow(&window);
    RfidServer server;
    server.host = "127.0.0.1";
    server.port = static_cast<std::uint16_t>(sim.Port());
    server.eventClass = EventClassDirect;
    CRfidServerRecorder recorder(server, 1);
    recorder.Start(&window);

    SpinUntilEvents(window, kWarmUp);
    ASSERT_GE(window.events, kWarmUp);
    const long before = allocations;
    const long eventsBefore = window.events;
    SpinUntilEvents(window, kEvents);
    const long after = allocations;
    ASSERT_EQ(window.events, kEvents);
    EXPECT_GT(window.statusCount, kEvents);
    EXPECT_EQ(after - before, 0) << "allocations for " << (kEvents - eventsBefore) << " events";
    SetMainWindow(nullptr);
}
