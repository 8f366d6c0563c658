// Reading an export file back: the header names the device, every further line holds one
// event at fixed character positions. The events are added under the DeviceID that the
// current database has (or newly gives) for the header's host and port.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class CEventStore;
class RfidServer;
struct TagEvent;

namespace transfer {

class ImportEventSink;
class ImportLineSource;

// An event line holds its filter set from position 39 on, so it has at least 40 characters.
constexpr std::size_t kMinimumEventLineLength = 40;

// The device fields after kHeaderPrefix (Description, Host, Port, EventClass) into device;
// fields that are missing leave its defaults. false when line (without its line end)
// does not begin with kHeaderPrefix.
bool ParseImportHeader(const std::string& line, RfidServer& device);

// Fills event from one line (without its line end) by the export's fixed positions;
// false, with event untouched, when the line cannot be an event: too short to hold one,
// a TagID that is not 16 hexadecimal digits, or a time that is no calendar date or
// clock reading.
bool ParseEventLine(const std::string& line, TagEvent& event);

// Events written in one transaction; a failed one is rolled back and its events written
// again one by one, so that exactly the failing line is the one reported.
constexpr std::size_t kImportTransactionRows = 1000;

// How far the import has come.
struct ImportProgress {
    long stored = 0;
    long skipped = 0;
    std::int64_t bytesRead = 0;
    std::int64_t fileBytes = 0;
};

struct ImportControl {
    // Called before the first event line and after every transaction, while no
    // transaction is open on the store's connection: it may let the event loop run.
    std::function<void(const ImportProgress&)> progress;
    // Looked at after every transaction; once set, the import ends there.
    const std::atomic<bool>* cancel = nullptr;
};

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
    // The line (counted from 1, the header included) whose event was not stored.
    long failedLine = 0;
    // The cancel flag ended the import after a transaction.
    bool cancelled = false;
    // The connection was closed while the event loop ran between two transactions.
    bool connectionLost = false;
    // A read error ended the lines before the end of the file.
    bool readFailed = false;
    // The system's reason when the file could not be opened or read.
    std::string fileError;
};

// Reads the header and the event lines of lines into sink, a transaction at a time.
ImportResult ReadImportLines(ImportLineSource& lines, ImportEventSink& sink,
                             const ImportControl& control = {});

// Reads path into the store's database, in transactions of kImportTransactionRows events.
ImportResult ReadEventImport(CEventStore& store, const std::string& path,
                             const ImportControl& control = {});

} // namespace transfer
