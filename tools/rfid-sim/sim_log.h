// The simulator's report lines on stdout, one per line, flushed at once.
#pragma once

namespace sim {

void SetQuiet(bool quiet);

// A line that --quiet suppresses.
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A line printed always (ports, END).
void SayAlways(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace sim
