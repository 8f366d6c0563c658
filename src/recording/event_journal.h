// CEventJournal: the durable local journal of one recording (data source and
// configuration), the only place where events wait for the database. It is a folder of
// append-only segment files, numbered in order, locked (flock) for the life of the
// recording, so no second process can use it.
//
// Every event goes here first, with one write; Flush makes it durable on disk. How far the
// journal is stored is not kept here but in the database, committed in the same
// transaction as the rows (db/recording_progress.h): at every connect the writer tells
// the journal that position (SetStoredPosition), and only what lies beyond it is stored
// again, whatever moment a kill chose. Each segment's first line keeps a hint of that
// position, only for counting the waiting entries before the database is reached.
//
// The notes of unacknowledged buffers live in the same lines ("B", "N", "A" in
// journal_entry.h): at Open they are handed to the notes, and a new segment begins with
// the notes that are still open, so a segment is always complete in itself.
//
// One thread appends and flushes (the event loop), another may read and mark what is
// stored (the database writer); the notes are only called on the appending thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "recording/journal_entry.h"

// What the journal tells its notes, and asks them for at the start of a segment.
class CJournalNotes {
public:
    virtual ~CJournalNotes() = default;
    // A segment is read from its start; complete = it begins with every note still open
    // (all but a journal of the older single-file layout).
    virtual void BeginSegment(bool complete) = 0;
    // A note line (B, N or A) of that segment.
    virtual void Replay(const JournalEntry& entry) = 0;
    // The open notes as N lines, for the start of a new segment.
    virtual void AppendOpenNotes(std::string& lines) const = 0;
};

class CEventJournal {
public:
    // A place in the journal: a segment and a byte offset in it. Ordered.
    struct Position {
        std::uint64_t segment = 0;
        std::uint64_t offset = 0;
        friend bool operator==(const Position&, const Position&) = default;
        friend auto operator<=>(const Position&, const Position&) = default;
    };
    struct Pending {
        JournalEntry entry;
        Position end; // the place after its line
    };
    enum class OpenResult { Opened, Locked, Failed };

    CEventJournal() = default;
    ~CEventJournal();
    CEventJournal(const CEventJournal&) = delete;
    CEventJournal& operator=(const CEventJournal&) = delete;

    // Opens (or creates) the journal folder, takes its lock and reads its segments: notes
    // go to notes (may be null), the waiting entries are counted from each segment's hint.
    // A torn last line, left by a kill in the middle of a write, is cut off.
    OpenResult Open(const std::string& folder, CJournalNotes* notes = nullptr);
    // Flushes, closes and releases the lock; harmless when closed.
    void Close();
    bool IsOpen() const { return lockFd >= 0; }
    // The folder, for messages.
    const std::string& Path() const { return folder; }

    // Takes over the journal file of an older layout (one file per data source) as a
    // segment of its own, read from the offset that its first line keeps: moved into the
    // folder (one rename: a second recording finds nothing to take), then a new segment
    // follows for the appends. False when there was nothing to take or it failed.
    bool Adopt(const std::string& olderFile);

    // Appends an event (kind E) or a buffered event (kind B); false when it could not be
    // written (Failed, LastError say why).
    bool Append(JournalLineKind kind, const std::string& host, int port, int eventClass,
                const std::string& comment, const EventRow& row);
    bool Append(const JournalEntry& entry);
    // Appends "A": host:port has acknowledged its buffer.
    bool AppendAcknowledged(const std::string& host, int port);
    // The place after the last line appended.
    Position EndPosition() const;
    // Makes everything written so far durable (fdatasync); true when nothing needed it.
    bool Flush();

    // The database holds everything up to position (the start of the journal when it
    // holds nothing of it): the next read starts there, and the count follows.
    void SetStoredPosition(Position position);
    Position StoredPosition() const;
    // Up to maxCount waiting entries (E and B lines) from the stored position, oldest
    // first. Note lines and lines that are no journal line are passed over (the latter
    // counted, one message gives their count).
    std::size_t ReadPending(std::size_t maxCount, std::vector<Pending>& out);
    // The entries up to end are in the database now, count of them. A segment wholly
    // stored is deleted once a later one exists; the newest is renewed once it has grown.
    bool MarkStored(Position end, std::size_t count);

    std::size_t PendingCount() const;
    // Bytes of the segment files.
    std::uint64_t SizeInBytes() const;
    // Lines skipped as unreadable since Open.
    std::size_t UnreadableLines() const;
    // What Open found amiss (a damaged first line, a hint past the end): empty when nothing.
    const std::string& OpenFindings() const { return findings; }
    // The last write, flush or open failed; errno of that failure.
    bool Failed() const;
    int LastError() const;

    // Segments grow to this many bytes before a wholly stored one is renewed.
    static constexpr std::uint64_t kRenewAbove = 4 * 1024 * 1024;

private:
    struct Segment {
        std::uint64_t number = 0;
        std::uint64_t size = 0;
        std::uint64_t firstLine = 0; // offset of its first line after the header
        std::uint64_t hint = 0;      // the stored hint of its header
        bool complete = true;        // begins with the open notes
        bool headerValid = true;     // its first line is a header of this layout
    };

    bool Fail(int error);
    std::string SegmentPath(std::uint64_t number) const;
    bool ReadSegments();
    bool ReadSegment(Segment& segment, int fd);
    bool OpenNewest();
    // A new newest segment, beginning with the open notes.
    bool StartSegment(std::uint64_t number);
    bool WriteLine();
    void WriteHint();
    void CountPending();
    void RemoveStoredSegments();
    // A fresh newest segment in place of the wholly stored one.
    bool Renew();
    // The renewal that MarkStored asked for, on the appending thread.
    void RenewIfDue();
    bool WriteAt();
    // The read position normalised: never inside a header, never past a segment's end.
    Position Clamp(Position position) const;

    std::string folder;
    int lockFd = -1;
    int fd = -1; // the newest segment, where appends go
    CJournalNotes* notes = nullptr;
    std::vector<Segment> segments; // oldest first; the last is the newest
    Position storedUpTo;
    std::size_t pendingCount = 0;
    std::size_t unreadableLines = 0;
    std::string findings;
    bool dirty = false;
    bool renewDue = false;
    bool failed = false;
    int lastError = 0;
    std::string line;
    // The event loop appends and flushes while the database writer reads and marks what
    // it stored: every public call holds it (recursive: calls use each other).
    mutable std::recursive_mutex mutex;
};
