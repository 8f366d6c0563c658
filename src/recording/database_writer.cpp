/*
 * Runs jobs one after another on a thread that the first Run starts and later ones reuse. Run
 * stores the job and sets busy under the mutex, then wakes Loop, which calls the job and reports
 * its end through finished and idle. Cancelling only sets a flag that the job itself has to look
 * at.
 */
#include "recording/database_writer.h"

#include <utility>

namespace recording {

CDatabaseWriter::~CDatabaseWriter() {
    RequestCancel();
    {
        std::unique_lock lock(mutex);
        // This wait has no bound: destruction lasts until the job returns.
        idle.wait(lock, [this] { return !busy; });
        quitting = true;
    }
    wake.notify_all();
    if (thread.joinable()) {
        thread.join();
    }
}

bool CDatabaseWriter::Run(std::function<void()> next) {
    {
        const std::lock_guard lock(mutex);
        if (busy) {
            return false;
        }
        job = std::move(next);
        busy = true;
        // An end not yet taken is dropped here, so TakeFinished has to come before the next Run.
        finished = false;
        cancelRequested = false;
        began = std::chrono::steady_clock::now();
        if (!thread.joinable()) {
            thread = std::thread([this] { Loop(); });
        }
    }
    wake.notify_one();
    return true;
}

void CDatabaseWriter::Loop() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return quitting || job; });
        if (quitting && !job) {
            return;
        }
        std::function<void()> running = std::move(job);
        job = nullptr;
        // Unlocked, so that Busy and RunningFor answer while the job runs. The job must not throw:
        // an exception leaving the thread's function terminates the program.
        lock.unlock();
        running();
        lock.lock();
        busy = false;
        finished = true;
        idle.notify_all();
    }
}

bool CDatabaseWriter::WaitIdle(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex);
    return idle.wait_for(lock, bound, [this] { return !busy; });
}

void CDatabaseWriter::WaitIdle() {
    std::unique_lock lock(mutex);
    idle.wait(lock, [this] { return !busy; });
}

bool CDatabaseWriter::Busy() const {
    const std::lock_guard lock(mutex);
    return busy;
}

bool CDatabaseWriter::TakeFinished() {
    const std::lock_guard lock(mutex);
    return std::exchange(finished, false);
}

std::chrono::steady_clock::duration CDatabaseWriter::RunningFor() const {
    const std::lock_guard lock(mutex);
    return busy ? std::chrono::steady_clock::now() - began
                : std::chrono::steady_clock::duration::zero();
}

} // namespace recording
