#include "odbc/statement_watchdog.h"

#include <utility>

namespace db {

CStatementWatchdog::~CStatementWatchdog() {
    if (!thread.joinable()) {
        return;
    }
    {
        std::lock_guard lock(mutex);
        quitting = true;
    }
    wake.notify_one();
    thread.join();
}

void CStatementWatchdog::Arm(std::chrono::milliseconds bound, std::function<void()> call) {
    bool wakeThread = false;
    {
        std::lock_guard lock(mutex);
        interrupt = std::move(call);
        deadline = std::chrono::steady_clock::now() + bound;
        armed = true;
        fired = false;
        // A thread waiting for a later deadline (an arm with a longer bound) is woken too.
        wakeThread = idle || deadline < waitingUntil;
        if (!thread.joinable()) {
            thread = std::thread([this] { Watch(); });
        }
    }
    // A thread that waits for an earlier deadline finds the new one when it wakes.
    if (wakeThread) {
        wake.notify_one();
    }
}

bool CStatementWatchdog::Disarm() {
    std::lock_guard lock(mutex);
    armed = false;
    return fired;
}

void CStatementWatchdog::Watch() {
    std::unique_lock lock(mutex);
    while (!quitting) {
        if (!armed) {
            idle = true;
            wake.wait(lock);
            idle = false;
            continue;
        }
        waitingUntil = deadline;
        wake.wait_until(lock, waitingUntil);
        waitingUntil = std::chrono::steady_clock::time_point::max();
        if (armed && !quitting && std::chrono::steady_clock::now() >= deadline) {
            // Under the lock, so that Disarm returns only after the interrupt has.
            armed = false;
            fired = true;
            interrupt();
        }
    }
}

} // namespace db
