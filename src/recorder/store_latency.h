// The time the recording took to store events in the database, as a histogram with fixed
// bounds from a millisecond to ten seconds (the Prometheus convention: seconds, each
// bucket counting the observations up to its bound).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

namespace recorder {

class CStoreLatency {
public:
    static constexpr std::array<double, 13> kBoundsSeconds = {
        0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1.0, 2.5, 5.0, 10.0};

    void Add(std::chrono::steady_clock::duration took);

    // Observations up to kBoundsSeconds[i] (cumulative, as exposed).
    std::uint64_t CountUpTo(std::size_t i) const;
    std::uint64_t Count() const { return count; }
    double SumSeconds() const { return sumSeconds; }

private:
    std::array<std::uint64_t, kBoundsSeconds.size()> inBucket{};
    std::uint64_t count = 0;
    double sumSeconds = 0;
};

} // namespace recorder
