// What noting a buffered event costs beside holding it: one fetch of a server's buffer
// of 1,000 events, first new (each held and noted; the note is the hold's own journal
// line, left out here), then sent again (each matched against the notes, nothing held),
// and the server's answer to the 770 that forgets the notes.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "recording/unacknowledged_buffers.h"

namespace {

constexpr int kBufferEvents = 1000;

TagEvent Event(int n) {
    TagEvent event{};
    event.direction = 1;
    event.tagId[0] = static_cast<std::uint8_t>(n);
    event.tagId[1] = static_cast<std::uint8_t>(n >> 8);
    event.year = 26;
    event.month = 12;
    event.day = 24;
    return event;
}

const recording::CUnacknowledgedBuffers::Hold kHold = [](const TagEvent&) { return 1; };

void BM_NoteNewBuffer(benchmark::State& state) {
    recording::CUnacknowledgedBuffers notes;
    unsigned fetch = 0;
    for (auto _ : state) {
        ++fetch;
        for (int n = 0; n < kBufferEvents; ++n) {
            notes.Deliver("127.0.0.1", 2683, fetch, Event(n + static_cast<int>(fetch) * 7), kHold);
        }
        notes.EndOfFetch("127.0.0.1", 2683, fetch, kHold);
        notes.Acknowledged("127.0.0.1", 2683);
    }
    state.SetItemsProcessed(state.iterations() * kBufferEvents);
}
BENCHMARK(BM_NoteNewBuffer)->Unit(benchmark::kMicrosecond)->Repetitions(4);

void BM_MatchBufferSentAgain(benchmark::State& state) {
    recording::CUnacknowledgedBuffers notes;
    for (int n = 0; n < kBufferEvents; ++n) {
        notes.Deliver("127.0.0.1", 2683, 1, Event(n), kHold);
    }
    unsigned fetch = 1;
    for (auto _ : state) {
        ++fetch;
        for (int n = 0; n < kBufferEvents; ++n) {
            notes.Deliver("127.0.0.1", 2683, fetch, Event(n), kHold);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBufferEvents);
}
BENCHMARK(BM_MatchBufferSentAgain)->Unit(benchmark::kMicrosecond)->Repetitions(4);

} // namespace

BENCHMARK_MAIN();
