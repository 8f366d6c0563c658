// Reading an export file back: the header names the device, every further line holds one
// event at fixed character positions. The events are added under the DeviceID that the
// current database has (or newly gives) for the header's host and port.
#pragma once

#include <functional>
#include <string>

class CEventStore;
class RfidServer;
struct TagEvent;

namespace transfer {

// An event line holds its filter set from position 39 on, so it has at least 40 characters.
constexpr std::size_t kMinimumEventLineLength = 40;

// The device fields after kHeaderPrefix (Description, Host, Port, EventClass) into device;
// fields that are missing leave its defaults. false when line (without its line end)
// does not begin with kHeaderPrefix.
bool ParseImportHeader(const std::string& line, RfidServer& device);

// Fills event from one line (without its line end) by the export's fixed positions;
// false, with event untouched, when the line is too short to hold an event.
bool ParseEventLine(const std::string& line, TagEvent& event);

struct ImportResult {
    enum Outcome {
        FileNotOpened,       // the file cannot be opened, or its header cannot be read
        WrongFormat,         // no regular file, no header line, or one without the device fields
        DeviceNotRegistered, // RegisterDevice gave -1 (its error dialog was shown)
        Read,                // the lines were read (up to the first insert that failed)
    };
    Outcome outcome = FileNotOpened;
    int deviceId = -1;
    long stored = 0;
    // Lines that could not hold an event; blank lines are not counted.
    long skipped = 0;
    bool insertFailed = false;
    // A read error ended the lines before the end of the file.
    bool readFailed = false;
};

// Reads path into the store's database. progress, when set, is called after every
// kProgressRows stored events with the number stored so far.
ImportResult ReadEventImport(CEventStore& store, const std::string& path,
                             const std::function<void(long stored)>& progress = {});

} // namespace transfer
