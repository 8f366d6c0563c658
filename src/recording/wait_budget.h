// CWaitBudget: how long the event loop waits for a drain it has handed to the database
// writer. A database that keeps up stores the event within the wait, as an insert of its
// own would have; one that does not holds the loop no longer than kWriterWait, and the
// loop goes on reading while the writer stores. A database whose single rows take longer
// than kQuickStore on their running mean (far away, or slow) is not waited for at all:
// one event per round trip would be its rate, batches are many times it. The waits share
// a budget that refills with half the time that passes: a flood of events is not stored
// one commit at a time while the loop sees nothing else.
//
// The clock is given by the caller; nothing here waits.
#pragma once

#include <chrono>

namespace recording {

class CWaitBudget {
public:
    using Clock = std::chrono::steady_clock;

    // The most the loop waits for one job it handed to the writer.
    static constexpr std::chrono::milliseconds kWriterWait{100};
    // The most the loop waits for stores of single events in a row.
    static constexpr std::chrono::milliseconds kBudget{50};
    // A single row stored within this, on the running mean: the loop waits for each store.
    static constexpr std::chrono::milliseconds kQuickStore{15};
    // The weight of the running mean: the newest time counts one part in this many.
    static constexpr int kSingleRowWeight = 8;

    // A new run at now: the whole budget, no single row timed yet.
    void Reset(Clock::time_point now);
    // A single row's transaction took this long: into the running mean, so that one slow
    // commit (a busy disk) does not end the waiting, a database that stays slow does.
    void NoteSingleRow(Clock::duration took);
    // Refills the budget for the time up to now; how long the loop may wait for the drain
    // just handed over, zero when not at all.
    std::chrono::milliseconds WaitNow(Clock::time_point now);
    // The loop waited this long (from the now of WaitNow).
    void Waited(Clock::duration waited);

    Clock::duration SingleRowMean() const { return singleRowTime; }
    Clock::duration Left() const { return budget; }

private:
    Clock::duration singleRowTime{};
    Clock::duration budget{};
    Clock::time_point refilled;
};

} // namespace recording
