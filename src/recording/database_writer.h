// CDatabaseWriter: the thread that talks to the database while recording. It runs one job
// at a time (a drain of the journal into the database). The event loop hands it a job,
// may wait for it a bounded time, and takes its end on a later tick: a database that is
// slow, far away or frozen never holds the loop longer than that bound.
//
// Whatever a job hands back is read by the loop only after TakeFinished said that it
// ended (the writer's mutex orders the two), so a job's results need no lock of their own.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace recording {

class CDatabaseWriter {
public:
    CDatabaseWriter() = default;
    // Asks a running job to end, waits for it and ends the thread.
    ~CDatabaseWriter();
    CDatabaseWriter(const CDatabaseWriter&) = delete;
    CDatabaseWriter& operator=(const CDatabaseWriter&) = delete;

    // Starts job on the writer's thread; false when a job still runs.
    bool Run(std::function<void()> job);
    // Waits up to bound for the running job to end; true when none runs.
    bool WaitIdle(std::chrono::milliseconds bound);
    // Waits until no job runs.
    void WaitIdle();
    bool Busy() const;
    // True once for every job that has ended since the last call.
    bool TakeFinished();
    // How long the running job has run; zero when none runs.
    std::chrono::steady_clock::duration RunningFor() const;

    // Asks the running job to end after its current statement; its next job runs without.
    void RequestCancel() { cancelRequested = true; }
    bool CancelRequested() const { return cancelRequested; }

private:
    void Loop();

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::thread thread;
    std::function<void()> job;
    std::chrono::steady_clock::time_point began;
    bool busy = false;
    bool finished = false;
    bool quitting = false;
    std::atomic<bool> cancelRequested = false;
};

} // namespace recording
