// The two ends of an import: where its lines come from and where its events go, so the
// import's reading of the format does not depend on a file or a database.
#pragma once

#include <cstdint>
#include <string>

class RfidServer;
struct TagEvent;

namespace transfer {

class ImportLineSource {
public:
    virtual ~ImportLineSource() = default;
    // The next line without its line end; false at the end and after a read error.
    virtual bool ReadLine(std::string& line) = 0;
    virtual bool Failed() const = 0;
    // errno of the failed read.
    virtual int LastError() const = 0;
    // The bytes in all, and those handed out as lines so far.
    virtual std::uint64_t Size() const = 0;
    virtual std::uint64_t BytesRead() const = 0;
};

// Takes the events in batches of a transaction's worth.
class ImportEventSink {
public:
    virtual ~ImportEventSink() = default;
    // The DeviceID the events go under, found or newly given for device; -1 on failure.
    virtual int RegisterDevice(const RfidServer& device) = 0;
    // The event read from line (counted from 1).
    virtual void Add(const TagEvent& event, long line) = 0;
    virtual bool IsFull() const = 0;
    virtual bool IsEmpty() const = 0;
    // Writes the gathered events and empties the batch; false when one was not stored.
    virtual bool Write() = 0;
    virtual long Stored() const = 0;
    // The line of the event that was not stored; 0 while none failed.
    virtual long FailedLine() const = 0;
    // False once the events can no longer be written (a closed connection).
    virtual bool IsConnected() const = 0;
};

} // namespace transfer
