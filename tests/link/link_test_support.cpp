#include "link_test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>

#include "link/async_tcp_socket.h"
#include "platform/winsock_errors.h"
#include "test_environment.h"

using namespace platform;

namespace linktest {

TestWindow::TestWindow() {
    SetMainWindow(this);
}

TestWindow::~TestWindow() {
    if (GetMainWindow() == this) {
        SetMainWindow(nullptr);
    }
}

LRESULT TestWindow::WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SOCKET_RESOLVED:
        ++resolvedCount;
        DispatchSocketMessage(message, wParam, lParam);
        return 0;
    case WM_SOCKET_NOTIFY:
        ++notifyCount;
        DispatchSocketMessage(message, wParam, lParam);
        return 0;
    case WM_SOCKET_STATUS:
        statusPosts.push_back(lParam);
        return 0;
    case WM_TAG_EVENT: {
        Delivered d{static_cast<int>(static_cast<LPARAM>(wParam)), {}};
        std::memcpy(&d.event, reinterpret_cast<const TagEvent*>(lParam), sizeof d.event);
        events.push_back(d);
        if (onTagEvent) {
            onTagEvent(d.event);
        }
        return 0;
    }
    default:
        return CMsgTarget::WindowProc(message, wParam, lParam);
    }
}

bool SpinUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void SpinFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void Tick(int n) {
    for (int i = 0; i < n; ++i) {
        DispatchSocketMessage(WM_TIMER, 0, 0);
    }
}

TableResolver::TableResolver() {
    SetHostResolver(this);
}

TableResolver::~TableResolver() {
    SetHostResolver(nullptr);
}

bool TableResolver::Begin(HANDLE handle, const std::string& name) {
    asked.push_back(name);
    if (hold) {
        held.emplace_back(handle, name);
    } else {
        Finish(handle, name);
    }
    return true;
}

void TableResolver::Release() {
    for (const auto& [handle, name] : held) {
        Finish(handle, name);
    }
    held.clear();
}

void TableResolver::Finish(HANDLE handle, const std::string& name) {
    auto it = addresses.find(name);
    if (it == addresses.end()) {
        FinishHostLookup(handle, WSAHOST_NOT_FOUND, nullptr, 0);
        return;
    }
    const std::uint32_t address = htonl(it->second);
    FinishHostLookup(handle, 0, &address, 1);
}

std::string WriteScript(const std::string& text) {
    const std::string path = testenv::MakeTempDir("sim-script") + "/script.txt";
    testenv::WriteFile(path, text);
    return path;
}

std::string EventLine(const char* kind, const char* tag, int month, int day, int hour, int minute,
                      int second, int filter, int length) {
    char line[160];
    std::snprintf(line, sizeof line, "%s 1 %s 24 %d %d 0 %d %d %d %d len %d\n", kind, tag, month,
                  day, hour, minute, second, filter, length);
    return line;
}

} // namespace linktest
