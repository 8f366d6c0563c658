// Clocks and waiting for the benchmarks: the process's CPU time, and running the event
// loop until a condition holds or a time limit has passed.
#pragma once

#include <ctime>

#include "event_loop_wait.h"

namespace bench {

// CPU seconds of the whole process (every thread, user and system).
inline double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs the event loop until done() is true (true) or a time limit has passed (false).
using eventloop::SpinUntil;

} // namespace bench
