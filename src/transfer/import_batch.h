// The events of an import on their way into the database: gathered up to a transaction's
// worth and written in one transaction, through COPY into PostgreSQL where it can be
// (transfer/import_copy.h), else through ODBC. When that fails it is rolled back and its
// events are written one by one, each committed at once, as a single event insert of the
// store is (with its error dialog): the events before the failing line stay stored, and
// that line is the one reported.
#pragma once

#include <cstddef>
#include <vector>

#include "db/event_row.h"
#include "event/tag_event.h"
#include "transfer/import_copy.h"
#include "transfer/import_sources.h"

class CEventStore;

namespace transfer {

class CImportBatch : public ImportEventSink {
public:
    CImportBatch(CEventStore& store, std::size_t capacity);

    int RegisterDevice(const RfidServer& device) override;
    void Add(const TagEvent& event, long line) override;
    bool IsFull() const override { return events.size() >= capacity; }
    bool IsEmpty() const override { return events.empty(); }
    bool Write() override;

    long Stored() const override { return stored; }
    long FailedLine() const override { return failedLine; }
    bool IsConnected() const override;

private:
    bool WriteByCopy();
    bool WriteInTransaction();
    bool WriteOneByOne();

    CEventStore& store;
    CImportCopy copy;
    int deviceId = -1;
    std::size_t capacity;
    std::vector<TagEvent> events;
    std::vector<long> lines;
    std::vector<EventRow> rows;
    long stored = 0;
    long failedLine = 0;
};

} // namespace transfer
