// The events of an import on their way into the database: gathered up to a transaction's
// worth and written in one transaction. When that fails it is rolled back and its events
// are written one by one, each committed at once, as a single event insert of the store
// is (with its error dialog): the events before the failing line stay stored, and that
// line is the one reported.
#pragma once

#include <cstddef>
#include <vector>

#include "db/event_row.h"
#include "event/tag_event.h"

class CEventStore;

namespace transfer {

class CImportBatch {
public:
    CImportBatch(CEventStore& store, int deviceId, std::size_t capacity);

    // The event read from line (counted from 1).
    void Add(const TagEvent& event, long line);
    bool IsFull() const { return events.size() >= capacity; }
    bool IsEmpty() const { return events.empty(); }
    // Writes the gathered events and empties the batch; false when one was not stored.
    bool Write();

    long Stored() const { return stored; }
    // The line of the event that was not stored; 0 while none failed.
    long FailedLine() const { return failedLine; }

private:
    bool WriteInTransaction();
    bool WriteOneByOne();

    CEventStore& store;
    int deviceId;
    std::size_t capacity;
    std::vector<TagEvent> events;
    std::vector<long> lines;
    std::vector<EventRow> rows;
    long stored = 0;
    long failedLine = 0;
};

} // namespace transfer
