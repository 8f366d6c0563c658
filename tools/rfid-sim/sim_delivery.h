// The event messages of one connection by where they end in its output stream, and at
// its close how many of them were written and how many of those the peer had not yet
// read: when the simulator closes, from the kernel's queues at that moment (the peer may
// still read them); when the peer reset the connection, from the queues as last seen,
// at most a sample period before (an upper bound: the peer may have read some since).
#pragma once

#include <deque>

namespace sim {

class Delivery {
public:
    struct Account {
        long sent = 0;   // event messages written completely
        long unread = 0; // of those, not read by the peer
    };

    // An event message that ends at byte offset end of the stream was queued for output.
    void EventQueued(long end) { ends.push_back(end); }
    explicit Delivery(long samplePeriodMs) : samplePeriodMs(samplePeriodMs) {}

    // After writing, and at every turn of the simulator's loop: looks at the queues at
    // most every sample period, while something written may be unread.
    void Sample(int fd, long written, long now);
    // Just before the connection's socket is closed; reset: the peer reset it.
    Account Close(int fd, long written, bool reset);

private:
    // Forgets the events that end at or before read, all of them read.
    void Forget(long read);
    long EndingBy(long offset) const;

    const long samplePeriodMs;
    std::deque<long> ends;
    long forgotten = 0;
    long sampledAt = -1;
    long unreadAtSample = 0; // bytes written but unread, as last seen
    long writtenAtSample = 0;
};

} // namespace sim
