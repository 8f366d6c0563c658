// CRejectedEvents: the events that the database refuses on its own (the same row failing
// alone while the rows after it are stored), set aside beside the journal so that
// recording goes on. One file per server, rejected/<host>-<port>.txt, in the export's
// format (its header names the server, one tab-separated line per event, CR LF), so it
// can be imported once the cause is fixed; each line carries the database's message as a
// fifth field, which the import passes over.
#pragma once

#include <atomic>

#include <cstdint>
#include <string>

#include "recording/journal_entry.h"

namespace recording {

class CRejectedEvents {
public:
    // The folder of the files: <journal folder>/rejected.
    void SetFolder(const std::string& journalFolder);

    // What Add wrote, for Undo.
    struct Added {
        std::string path;
        std::uint64_t sizeBefore = 0;
    };

    // Writes entry with the database's message, durably; false when it could not.
    bool Add(const JournalEntry& entry, const std::string& error, Added& added);
    // Takes an Add back (the transaction that was to pass over the event failed).
    static void Undo(const Added& added);

    // The file of a server's rejected events.
    std::string FileFor(const std::string& host, int port) const;
    long Count() const { return count; }
    void Counted(long more) { count += more; }

private:
    std::string folder;
    // Counted on the database writer, read on the event loop.
    std::atomic<long> count = 0;
};

} // namespace recording
