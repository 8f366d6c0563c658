/*
 * Decides from the times and counts its caller passes when waiting entries are stored; it keeps
 * only the interval, the due time and the backlog flag, and stores nothing itself.
 */
#include "recording/commit_group.h"

#include <algorithm>
#include <limits>

namespace recording {

void CCommitGroup::Begin(int ms) {
    groupCommitMs = ms;
    backlog = false;
    due = Clock::time_point::min();
}

void CCommitGroup::Appended(Clock::time_point now, std::size_t pending, bool startsGroup) {
    // Later entries do not postpone the group: with 200 ms, one begun at 1000 is due at 1200 even
    // if more arrive at 1190.
    if (startsGroup) {
        due = now + std::chrono::milliseconds(groupCommitMs);
    }
    if (pending >= kMaxRows) {
        // Due now, also for the ticks that store what one slice leaves.
        due = std::min(due, now);
    }
}

bool CCommitGroup::DueBy(Clock::time_point when, std::size_t pending) const {
    return pending > 0 && (groupCommitMs == 0 || when >= due);
}

bool CCommitGroup::StoreAtOnce(Clock::time_point now, std::size_t pending) const {
    return !backlog && (groupCommitMs == 0 || pending >= kMaxRows || now >= due);
}

std::size_t CCommitGroup::DrainLimit(std::size_t pending, bool stopping) const {
    return groupCommitMs > 0 && !backlog && !stopping ? pending
                                                      : std::numeric_limits<std::size_t>::max();
}

void CCommitGroup::Drained(std::size_t pending) {
    // A partly emptied journal keeps the flag, so StoreAtOnce stays false until everything is
    // stored.
    if (pending == 0) {
        backlog = false;
    }
}

} // namespace recording
