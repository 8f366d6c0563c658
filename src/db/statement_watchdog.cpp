#include "db/statement_watchdog.h"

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
        wakeThread = idle;
        if (!thread.joinable()) {
            thread = std::thread([this] { Watch(); });
        }
    }
    // A thread that waits for an earlier deadline finds the new one when it wakes: every
    // later deadline lies after it.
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
        const auto until = deadline;
        wake.wait_until(lock, until);
        if (armed && !quitting && std::chrono::steady_clock::now() >= deadline) {
            // Under the lock, so that Disarm returns only after the interrupt has.
            armed = false;
            fired = true;
            interrupt();
        }
    }
}

} // namespace db
