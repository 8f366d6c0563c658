// CCommitGroup: when what waits in the journal is stored. Without grouping
// ("GroupCommitMs" 0) at once; with it, once the group that the first waiting entry began
// is GroupCommitMs old or kMaxRows large. Entries that are no group (an outage's, a held
// statement's or an earlier run's: the backlog) are due at once, but they drain on the
// ticks rather than inside an event's delivery, since they may take many slices.
//
// The clock and the journal's count are given by the caller.
#pragma once

#include <chrono>
#include <cstddef>

namespace recording {

class CCommitGroup {
public:
    using Clock = std::chrono::steady_clock;

    // A group that grows this large is stored at once, however young it is: one commit
    // stays short when the events come faster than GroupCommitMs expects.
    static constexpr std::size_t kMaxRows = 20000;

    // A new run with groupCommitMs (0 = every event at once): no backlog yet, and what an
    // earlier run left is due at once.
    void Begin(int groupCommitMs);
    int GroupCommitMs() const { return groupCommitMs; }

    // An entry was appended at now; pending entries wait with it, startsGroup = none did
    // before it.
    void Appended(Clock::time_point now, std::size_t pending, bool startsGroup);
    // Whether the pending entries are to be stored by when.
    bool DueBy(Clock::time_point when, std::size_t pending) const;
    // Whether the entry just appended at now is stored at once, by the event's delivery.
    bool StoreAtOnce(Clock::time_point now, std::size_t pending) const;
    // How many of the pending entries one drain takes: the group, or all while there is a
    // backlog, at the stop or without grouping.
    std::size_t DrainLimit(std::size_t pending, bool stopping) const;

    // The journal holds entries that are no group.
    void MarkBacklog() { backlog = true; }
    bool Backlog() const { return backlog; }
    // After a drain: an empty journal has no backlog.
    void Drained(std::size_t pending);

private:
    int groupCommitMs = 0;
    bool backlog = false;
    // When the group that the first waiting entry began is to be stored.
    Clock::time_point due = Clock::time_point::min();
};

} // namespace recording
