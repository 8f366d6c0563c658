// Shared pieces of the link tests: a window that stands in for the device list view and
// the main frame, ticks and simulator scripts; event-loop spinning and the table resolver
// come from the common test support.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "event/tag_event.h"
#include "event_loop_wait.h"
#include "link/async_tcp_socket.h"
#include "platform/messages.h"
#include "table_resolver.h"

namespace linktest {

using eventloop::SpinFor;
using eventloop::SpinUntil;
using testenv::TableResolver;

// Passes socket notifications and lookups to DispatchSocketMessage as the view does, and
// keeps what reaches it: status notifications and tag events (as the main frame).
class TestWindow : public platform::CMsgTarget {
public:
    struct Delivered {
        int deviceId;
        TagEvent event;
    };

    TestWindow();
    ~TestWindow() override;

    platform::LRESULT WindowProc(unsigned message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;

    std::vector<Delivered> events;
    std::vector<platform::LPARAM> statusPosts;
    int resolvedCount = 0;
    int notifyCount = 0;
    // Called for every tag event after it has been kept.
    std::function<void(const TagEvent&)> onTagEvent;
};

// n timer ticks for every socket, as the view's 100 ms timer gives them.
void Tick(int n = 1);

// A socket that counts its periodic work and its ticks.
class CountingSocket : public CAsyncTcpSocket {
public:
    using CAsyncTcpSocket::CAsyncTcpSocket;
    void OnPeriod() override { ++periods; }
    void OnTick() override { ++ticks; }
    void SetReloadTicks(int ticks) { reloadTicks = ticks; }
    int periods = 0;
    int ticks = 0;
};

// Bytes waiting unread in the socket of s (0 without a socket).
int Unread(const CAsyncTcpSocket& s);

// Waits, without turning the event loop, until bytes wait unread in the socket of s, so
// that one read finds them all; false when they have not arrived within a few seconds.
bool WaitUnread(const CAsyncTcpSocket& s, int bytes);

// Writes a simulator script into a fresh file and returns its path.
std::string WriteScript(const std::string& text);

// An event line for a script: "KIND 1 TAG 24 MM DD 0 HH MI SS F [len L]".
std::string EventLine(const char* kind, const char* tag, int month = 5, int day = 17, int hour = 12,
                      int minute = 30, int second = 45, int filter = 1, int length = 25);

} // namespace linktest
