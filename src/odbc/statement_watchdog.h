// Bounds how long one ODBC call may keep its caller waiting. A server that stops answering
// while its kernel still acknowledges (a frozen process, a stuck host) holds a call in the
// driver with nothing timing out: neither the server's statement timeout, which the frozen
// server would have to enforce, nor the TCP timeouts fire. Armed around a call, the
// watchdog runs an interrupt on a thread of its own once the bound has passed; the call
// then returns with a failure. One thread per watchdog, started at the first arm; while
// calls return in time it wakes at most once per bound, and at an arm whose bound ends
// before the one it waits for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace db {

class CStatementWatchdog {
public:
    CStatementWatchdog() = default;
    ~CStatementWatchdog();
    CStatementWatchdog(const CStatementWatchdog&) = delete;
    CStatementWatchdog& operator=(const CStatementWatchdog&) = delete;

    // interrupt runs on the watchdog's thread when bound passes before Disarm. It must not
    // block: the caller's call is still running and Disarm waits for it.
    void Arm(std::chrono::milliseconds bound, std::function<void()> interrupt);
    // Ends the watch; true when the interrupt ran (it has returned by then).
    bool Disarm();

private:
    void Watch();

    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
    std::function<void()> interrupt;
    std::chrono::steady_clock::time_point deadline;
    // The deadline the thread waits for; max() while it waits for none.
    std::chrono::steady_clock::time_point waitingUntil =
        std::chrono::steady_clock::time_point::max();
    bool armed = false;
    bool fired = false;
    // The thread waits without a deadline; an arm has to wake it.
    bool idle = false;
    bool quitting = false;
};

} // namespace db
