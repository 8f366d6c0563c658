// CEventJournal: the durable local journal of events that could not be stored yet, one
// file per data source. Entries are appended in arrival order, each with one write, so
// they outlive the program at once; Flush makes them durable on disk. The first line
// keeps how far the journal has been stored ("replayed up to" a byte offset); an entry is
// marked stored right after its INSERT, so a crash can double at most the one entry in
// flight. Once every entry is stored, the file shrinks back to its first line.
//
// A batch writer uses it as its write-ahead log: Append, Flush, ReadPending, and after the
// commit MarkStored with the end offset of the last entry of the batch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recording/journal_entry.h"

class CEventJournal {
public:
    struct Pending {
        JournalEntry entry;
        std::uint64_t end;     // file offset after its line
        std::size_t lines = 1; // journal lines up to end: this one and unreadable ones
    };

    CEventJournal() = default;
    ~CEventJournal();
    CEventJournal(const CEventJournal&) = delete;
    CEventJournal& operator=(const CEventJournal&) = delete;

    // Opens (or creates, with its folder) the journal at path and counts what is pending.
    // A torn last line, left by a crash in the middle of a write, is cut off.
    bool Open(const std::string& path);
    // Flushes and closes; harmless when closed.
    void Close();
    bool IsOpen() const { return fd >= 0; }
    const std::string& Path() const { return path; }

    // Appends entry; false when it could not be written (Failed, LastError say why).
    bool Append(const JournalEntry& entry);
    // The same from the parts of an entry.
    bool Append(const std::string& host, int port, int eventClass, const std::string& comment,
                const EventRow& row);
    // The file offset after the last entry appended.
    std::uint64_t EndOffset() const { return fileSize; }
    // Makes everything written so far durable (fdatasync); true when nothing needed it.
    bool Flush();

    // Up to maxCount entries from the first one not yet stored, oldest first. Lines that
    // are no event, or whose fields an event could not hold, are skipped (and counted as
    // stored when the entries after them are); one message gives their count.
    std::size_t ReadPending(std::size_t maxCount, std::vector<Pending>& out);
    // The entries up to end are in the database now; count is the sum of their lines.
    bool MarkStored(std::uint64_t end, std::size_t count);

    std::size_t PendingCount() const { return pendingCount; }
    // Lines skipped as unreadable since Open.
    std::size_t UnreadableLines() const { return unreadableLines; }
    // The last write, flush or open failed; errno of that failure.
    bool Failed() const { return failed; }
    int LastError() const { return lastError; }

private:
    bool Fail(int error);
    bool WriteLine();
    bool WriteHeader();
    bool ReadHeader(std::uint64_t size);
    void CountPending();

    int fd = -1;
    std::string path;
    std::uint64_t fileSize = 0;
    std::uint64_t storedUpTo = 0;
    std::size_t pendingCount = 0;
    std::size_t unreadableLines = 0;
    bool dirty = false;
    bool failed = false;
    int lastError = 0;
    std::string line;
};
