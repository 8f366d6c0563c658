/*
 * Counts each duration in the first bucket whose bound it fits; CountUpTo adds the buckets up when
 * asked.
 */
#include "recorder/store_latency.h"

namespace recorder {

void CStoreLatency::Add(std::chrono::steady_clock::duration took) {
    const double seconds = std::chrono::duration<double>(took).count();
    ++count;
    sumSeconds += seconds;
    for (std::size_t i = 0; i < kBoundsSeconds.size(); ++i) {
        // 3 ms goes to bucket 2 (0.005) and 12 s to none, so Count() may exceed CountUpTo(12).
        if (seconds <= kBoundsSeconds[i]) {
            ++inBucket[i];
            return;
        }
    }
    // Beyond the last bound: counted in +Inf (Count) only.
}

std::uint64_t CStoreLatency::CountUpTo(std::size_t i) const {
    std::uint64_t total = 0;
    for (std::size_t b = 0; b <= i && b < inBucket.size(); ++b) {
        total += inBucket[b];
    }
    return total;
}

} // namespace recorder
