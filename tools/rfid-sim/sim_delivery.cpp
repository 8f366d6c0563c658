#include "sim_delivery.h"

#include <algorithm>

#include "sim_socket_queues.h"

namespace sim {

namespace {

// Bytes of the stream that have left fd but not reached the peer's program.
long UnreadBytes(int fd) {
    return UnacknowledgedBytes(fd) + std::max(0L, PeerUnreadBytes(fd));
}

} // namespace

void Delivery::Sample(int fd, long written, long now) {
    // Nothing can have changed while all that was written has been read.
    const bool settled = sampledAt >= 0 && written == writtenAtSample && unreadAtSample == 0;
    if (settled || (sampledAt >= 0 && now - sampledAt < samplePeriodMs)) {
        return;
    }
    sampledAt = now;
    unreadAtSample = UnreadBytes(fd);
    writtenAtSample = written;
    Forget(written - unreadAtSample);
}

void Delivery::Forget(long read) {
    while (!ends.empty() && ends.front() <= read) {
        ends.pop_front();
        ++forgotten;
    }
}

long Delivery::EndingBy(long offset) const {
    return forgotten + (std::upper_bound(ends.begin(), ends.end(), offset) - ends.begin());
}

Delivery::Account Delivery::Close(int fd, long written, bool reset) {
    const long unreadBytes = reset ? unreadAtSample + (written - writtenAtSample) : UnreadBytes(fd);
    Account account;
    account.sent = EndingBy(written);
    account.unread = account.sent - EndingBy(written - unreadBytes);
    return account;
}

} // namespace sim
