#include "recording/event_journal.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/private_files.h"
#include "recording/journal_file_io.h"

namespace {

// The first line of a segment: a fixed width, so that its hint is rewritten in place.
constexpr char kHeaderPrefix[] = "VELTRANA-JOURNAL 2 stored-hint ";
// The first line of the older single-file journal, which Adopt takes over.
constexpr char kOlderHeaderPrefix[] = "VELTRANA-JOURNAL 1 replayed-up-to ";
constexpr std::size_t kOffsetDigits = 20;
constexpr std::uint64_t kHeaderSize = sizeof kHeaderPrefix - 1 + kOffsetDigits + 1;
constexpr std::size_t kReadChunk = 64 * 1024;
// Longer than any journal line, its fields escaped: such a line is unreadable, and only
// this much of it is kept in memory.
constexpr std::size_t kMaxLineSize = 4096;
constexpr char kSegmentSuffix[] = ".journal";
constexpr char kLockName[] = "lock";
// A stored segment larger than this is renewed early when its disk has little room left.
constexpr std::uint64_t kLowRoomSegment = 4096;

std::uint64_t FreeBytes(int fd) {
    struct statvfs info {};
    if (fd < 0 || ::fstatvfs(fd, &info) != 0) {
        return ~std::uint64_t(0);
    }
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

// Appends size bytes of data to a line that is read, up to kMaxLineSize and one byte more.
void AppendBounded(std::string& line, const char* data, std::size_t size) {
    if (line.size() <= kMaxLineSize) {
        line.append(data, std::min(size, kMaxLineSize + 1 - line.size()));
    }
}

std::string HeaderLine(std::uint64_t hint) {
    char header[kHeaderSize + 1];
    std::snprintf(header, sizeof header, "%s%0*llu\n", kHeaderPrefix,
                  static_cast<int>(kOffsetDigits), static_cast<unsigned long long>(hint));
    return std::string(header, kHeaderSize);
}

// The number in a first line that begins with prefix and ends after its digits; false
// when the line is not such a line.
bool ParseHeader(const std::string& first, const char* prefix, std::uint64_t& number) {
    const std::size_t length = std::strlen(prefix);
    if (first.size() != length + kOffsetDigits || first.compare(0, length, prefix) != 0) {
        return false;
    }
    number = 0;
    for (std::size_t i = length; i < first.size(); ++i) {
        if (first[i] < '0' || first[i] > '9') {
            return false;
        }
        number = number * 10 + static_cast<std::uint64_t>(first[i] - '0');
    }
    return true;
}

// Segment numbers begin with the clock (microseconds): a journal folder made again after
// its loss never reuses a number that the database may still name.
std::uint64_t FirstSegmentNumber() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::max<long long>(1, std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
}

bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = recording::SyncData(fd) == 0;
    ::close(fd);
    return synced;
}

// Reads a file line by line from offset to end: line(text, lineEnd) for each complete
// line (at most kMaxLineSize and one byte of it); returns the end of the last complete line.
template <typename OnLine>
std::uint64_t ReadLines(int fd, std::uint64_t offset, std::uint64_t end, OnLine onLine) {
    std::vector<char> buffer(kReadChunk);
    std::string partial;
    std::uint64_t lastLineEnd = offset;
    while (offset < end) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), end - offset));
        const ssize_t got = ::pread(fd, buffer.data(), want, static_cast<off_t>(offset));
        if (got <= 0) {
            break;
        }
        std::size_t begin = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
            if (buffer[i] != '\n') {
                continue;
            }
            AppendBounded(partial, buffer.data() + begin, i - begin);
            lastLineEnd = offset + i + 1;
            if (!onLine(partial, lastLineEnd)) {
                return lastLineEnd;
            }
            partial.clear();
            begin = i + 1;
        }
        AppendBounded(partial, buffer.data() + begin, static_cast<std::size_t>(got) - begin);
        offset += static_cast<std::uint64_t>(got);
    }
    return lastLineEnd;
}

bool ParseBounded(const std::string& text, JournalEntry& entry) {
    return text.size() <= kMaxLineSize && ParseJournalLine(text, entry);
}

} // namespace

CEventJournal::~CEventJournal() {
    Close();
}

bool CEventJournal::Fail(int error) {
    failed = true;
    lastError = error;
    return false;
}

std::string CEventJournal::SegmentPath(std::uint64_t number) const {
    char name[kOffsetDigits + sizeof kSegmentSuffix];
    std::snprintf(name, sizeof name, "%0*llu%s", static_cast<int>(kOffsetDigits),
                  static_cast<unsigned long long>(number), kSegmentSuffix);
    return folder + "/" + name;
}

CEventJournal::OpenResult CEventJournal::Open(const std::string& journalFolder,
                                              CJournalNotes* journalNotes) {
    const std::lock_guard guard(mutex);
    Close();
    folder = journalFolder;
    notes = journalNotes;
    failed = false;
    lastError = 0;
    pendingCount = 0;
    findings.clear();
    segments.clear();
    errno = 0;
    if (!platform::MakePrivateFolder(folder)) {
        // A file in the way leaves no errno of its own.
        Fail(errno != 0 && errno != EEXIST ? errno : ENOTDIR);
        return OpenResult::Failed;
    }
    lockFd = ::open((folder + "/" + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0) {
        Fail(errno);
        return OpenResult::Failed;
    }
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(lockFd);
        lockFd = -1;
        Fail(error);
        return error == EWOULDBLOCK ? OpenResult::Locked : OpenResult::Failed;
    }
    if (!ReadSegments() || !OpenNewest()) {
        const int error = lastError ? lastError : EIO;
        Close();
        Fail(error);
        return OpenResult::Failed;
    }
    // Before the database is reached, the hints say what waits.
    storedUpTo = {segments.front().number, segments.front().hint};
    for (const Segment& segment : segments) {
        if (segment.hint < segment.size) {
            storedUpTo = {segment.number, segment.hint};
            break;
        }
        storedUpTo = {segment.number, segment.size};
    }
    CountPending();
    return OpenResult::Opened;
}

bool CEventJournal::ReadSegments() {
    const QStringList names =
        QDir(QString::fromStdString(folder))
            .entryList({QString("*") + kSegmentSuffix}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        bool ok = false;
        const std::uint64_t number = name.chopped(sizeof kSegmentSuffix - 1).toULongLong(&ok);
        if (!ok || number == 0) {
            continue;
        }
        Segment segment;
        segment.number = number;
        const int segmentFd = ::open(SegmentPath(number).c_str(), O_RDWR | O_CLOEXEC);
        if (segmentFd < 0) {
            return Fail(errno);
        }
        const bool read = ReadSegment(segment, segmentFd);
        ::close(segmentFd);
        if (!read) {
            return false;
        }
        segments.push_back(segment);
    }
    return true;
}

// Reads the first line and the notes of a segment; a torn last line is cut off.
bool CEventJournal::ReadSegment(Segment& segment, int segmentFd) {
    struct stat info {};
    if (::fstat(segmentFd, &info) != 0) {
        return Fail(errno);
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    std::string first;
    bool firstRead = false;
    ReadLines(segmentFd, 0, size, [&](const std::string& text, std::uint64_t end) {
        first = text;
        segment.firstLine = end;
        firstRead = true;
        return false;
    });
    std::uint64_t hint = 0;
    JournalEntry entry;
    if (firstRead && ParseHeader(first, kHeaderPrefix, hint)) {
        segment.hint = hint;
    } else if (firstRead && ParseHeader(first, kOlderHeaderPrefix, hint)) {
        segment.hint = hint;
        segment.complete = false;
        segment.headerValid = false;
    } else {
        // A damaged first line: the lines after it are read, and the database says what
        // of them is stored.
        if (firstRead && ParseBounded(first, entry)) {
            segment.firstLine = 0;
        } else if (!firstRead) {
            segment.firstLine = size;
        }
        segment.hint = segment.firstLine;
        segment.headerValid = false;
        findings += "Die erste Zeile von " + SegmentPath(segment.number) +
                    " ist beschädigt; das Journal wird ab seiner ersten vollständigen Zeile "
                    "gelesen.\n";
    }
    if (notes) {
        notes->BeginSegment(segment.complete);
    }
    const std::uint64_t end =
        ReadLines(segmentFd, segment.firstLine, size, [&](const std::string& text, std::uint64_t) {
            if (notes && ParseBounded(text, entry) && entry.kind != JournalLineKind::Event) {
                notes->Replay(entry);
            }
            return true;
        });
    segment.size = std::max(end, segment.firstLine);
    if (segment.size < size && ::ftruncate(segmentFd, static_cast<off_t>(segment.size)) != 0) {
        return Fail(errno);
    }
    if (segment.hint > segment.size) {
        // The hint of a file that was cut afterwards: the database decides what is stored.
        findings += "Die Angabe in " + SegmentPath(segment.number) +
                    " liegt hinter dem Dateiende; das Journal wird ganz gelesen.\n";
        segment.hint = segment.firstLine;
    }
    segment.hint = std::max(segment.hint, segment.firstLine);
    return true;
}

bool CEventJournal::OpenNewest() {
    if (segments.empty() || !segments.back().complete || !segments.back().headerValid) {
        // The first segment, or one after an older or damaged one: every append goes to a
        // segment that begins with the open notes and whose first line takes the hint.
        return StartSegment(segments.empty() ? FirstSegmentNumber() : segments.back().number + 1);
    }
    fd = ::open(SegmentPath(segments.back().number).c_str(), O_RDWR | O_CLOEXEC);
    return fd >= 0 || Fail(errno);
}

bool CEventJournal::StartSegment(std::uint64_t number) {
    std::string text = HeaderLine(kHeaderSize);
    if (notes) {
        notes->AppendOpenNotes(text);
    }
    const std::string path = SegmentPath(number);
    const std::string fresh = path + ".new";
    const int newFd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (newFd < 0) {
        return Fail(errno);
    }
    // Complete and durable before it appears under its name: a kill leaves either the old
    // newest segment or both, never half a new one.
    if (!recording::WriteAllAt(newFd, text.data(), text.size(), 0) ||
        recording::SyncData(newFd) != 0 || ::rename(fresh.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::close(newFd);
        ::unlink(fresh.c_str());
        return Fail(error);
    }
    SyncFolder(folder);
    if (fd >= 0) {
        ::close(fd);
    }
    fd = newFd;
    Segment segment;
    segment.number = number;
    segment.size = text.size();
    segment.firstLine = kHeaderSize;
    segment.hint = text.size();
    segments.push_back(segment);
    dirty = false;
    return true;
}

void CEventJournal::Close() {
    const std::lock_guard guard(mutex);
    if (fd >= 0) {
        Flush();
        ::close(fd);
        fd = -1;
    }
    if (lockFd >= 0) {
        ::close(lockFd);
        lockFd = -1;
    }
    segments.clear();
    pendingCount = 0;
    renewDue = false;
    notes = nullptr;
}

bool CEventJournal::Adopt(const std::string& olderFile) {
    const std::lock_guard guard(mutex);
    if (!IsOpen() || segments.empty()) {
        return false;
    }
    // Numbered before the newest: appends go on in a complete segment after it.
    const std::uint64_t number = segments.back().number + 1;
    const std::string path = SegmentPath(number);
    if (::rename(olderFile.c_str(), path.c_str()) != 0) {
        return false;
    }
    // Its notes of unacknowledged buffers are not taken over: at worst such a buffer,
    // sent again, is stored twice.
    ::unlink((olderFile + ".unacknowledged").c_str());
    SyncFolder(folder);
    const int olderFd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    Segment segment;
    segment.number = number;
    if (olderFd < 0 || !ReadSegment(segment, olderFd)) {
        if (olderFd >= 0) {
            ::close(olderFd);
        }
        return false;
    }
    ::close(olderFd);
    // What the older program had stored is not read again.
    segment.complete = false;
    segment.firstLine = segment.hint;
    segments.push_back(segment);
    const bool started = StartSegment(number + 1);
    CountPending();
    return started;
}

bool CEventJournal::Append(const JournalEntry& entry) {
    const std::lock_guard guard(mutex);
    line.clear();
    AppendJournalLine(entry, line);
    return WriteLine() && (IsStoredKind(entry.kind) ? (++pendingCount, true) : true);
}

bool CEventJournal::Append(JournalLineKind kind, const std::string& host, int port, int eventClass,
                           const std::string& comment, const EventRow& row) {
    const std::lock_guard guard(mutex);
    line.clear();
    AppendJournalLine(kind, host, port, eventClass, comment, row, line);
    if (!WriteLine()) {
        return false;
    }
    if (IsStoredKind(kind)) {
        ++pendingCount;
    }
    return true;
}

bool CEventJournal::AppendAcknowledged(const std::string& host, int port) {
    const std::lock_guard guard(mutex);
    line.clear();
    AppendAcknowledgedLine(host, port, line);
    return WriteLine();
}

bool CEventJournal::WriteLine() {
    if (lockFd < 0) {
        return Fail(lastError ? lastError : EBADF);
    }
    RenewIfDue();
    if (fd < 0 || segments.empty()) {
        // Everything was stored and the renewal found no room: tried again now.
        if (!Renew()) {
            return false;
        }
    }
    if (WriteAt()) {
        return true;
    }
    // A full disk while everything is stored: a fresh segment makes room.
    if ((lastError == ENOSPC || lastError == EDQUOT) && storedUpTo == EndPosition() && Renew()) {
        return WriteAt();
    }
    return false;
}

bool CEventJournal::WriteAt() {
    Segment& newest = segments.back();
    if (!recording::WriteAllAt(fd, line.data(), line.size(), newest.size)) {
        const int error = errno;
        // A part that did reach the file is cut off again, so the next line starts clean.
        if (::ftruncate(fd, static_cast<off_t>(newest.size)) != 0) {
            // The part stays; the next append overwrites it from the same offset.
        }
        return Fail(error);
    }
    newest.size += line.size();
    dirty = true;
    failed = false;
    return true;
}

CEventJournal::Position CEventJournal::EndPosition() const {
    const std::lock_guard guard(mutex);
    return segments.empty() ? Position{} : Position{segments.back().number, segments.back().size};
}

std::uint64_t CEventJournal::SizeInBytes() const {
    const std::lock_guard guard(mutex);
    std::uint64_t bytes = 0;
    for (const Segment& segment : segments) {
        bytes += segment.size;
    }
    return bytes;
}

bool CEventJournal::Flush() {
    const std::lock_guard guard(mutex);
    RenewIfDue();
    // Closed, nothing was written through it; an append that failed is its caller's.
    if (fd < 0 || !dirty) {
        return true;
    }
    if (recording::SyncData(fd) != 0) {
        return Fail(errno);
    }
    dirty = false;
    return true;
}

CEventJournal::Position CEventJournal::Clamp(Position position) const {
    for (const Segment& segment : segments) {
        if (segment.number < position.segment) {
            continue;
        }
        if (segment.number > position.segment) {
            return {segment.number, segment.firstLine};
        }
        return {segment.number, std::clamp(position.offset, segment.firstLine, segment.size)};
    }
    return EndPosition();
}

void CEventJournal::SetStoredPosition(Position position) {
    const std::lock_guard guard(mutex);
    if (segments.empty()) {
        return;
    }
    if (position.segment > segments.back().number) {
        // The database names a journal that is not this one (made again since): none of
        // this one is stored.
        position = {};
    }
    storedUpTo = Clamp(position);
    CountPending();
    RemoveStoredSegments();
}

void CEventJournal::CountPending() {
    pendingCount = 0;
    JournalEntry entry;
    for (const Segment& segment : segments) {
        if (segment.number < storedUpTo.segment) {
            continue;
        }
        const int readFd = ::open(SegmentPath(segment.number).c_str(), O_RDONLY | O_CLOEXEC);
        if (readFd < 0) {
            continue;
        }
        const std::uint64_t from =
            segment.number == storedUpTo.segment ? storedUpTo.offset : segment.firstLine;
        ReadLines(readFd, from, segment.size, [&](const std::string& text, std::uint64_t) {
            if (ParseBounded(text, entry) && IsStoredKind(entry.kind)) {
                ++pendingCount;
            }
            return true;
        });
        ::close(readFd);
    }
}

std::size_t CEventJournal::ReadPending(std::size_t maxCount, std::vector<Pending>& out) {
    const std::lock_guard guard(mutex);
    out.clear();
    if (fd < 0) {
        return 0;
    }
    std::size_t unreadable = 0;
    Position at = storedUpTo;
    for (const Segment& segment : segments) {
        if (segment.number < at.segment || out.size() >= maxCount) {
            continue;
        }
        const bool newest = segment.number == segments.back().number;
        const int readFd =
            newest ? fd : ::open(SegmentPath(segment.number).c_str(), O_RDONLY | O_CLOEXEC);
        if (readFd < 0) {
            Fail(errno);
            break;
        }
        const std::uint64_t from = segment.number == at.segment ? at.offset : segment.firstLine;
        Pending pending;
        ReadLines(readFd, from, segment.size, [&](const std::string& text, std::uint64_t end) {
            const bool parsed = ParseBounded(text, pending.entry);
            if (!parsed) {
                ++unreadable;
            }
            if (!parsed || !IsStoredKind(pending.entry.kind)) {
                // Nothing to store: passed at once when nothing waits before it.
                if (out.empty() && storedUpTo < Position{segment.number, end}) {
                    storedUpTo = {segment.number, end};
                }
                return true;
            }
            pending.end = {segment.number, end};
            out.push_back(pending);
            return out.size() < maxCount;
        });
        if (!newest) {
            ::close(readFd);
        }
    }
    if (unreadable > 0) {
        unreadableLines += unreadable;
        std::fprintf(stderr, "Veltrana: %s: %zu unreadable journal lines skipped\n", folder.c_str(),
                     unreadable);
    }
    return out.size();
}

bool CEventJournal::MarkStored(Position end, std::size_t count) {
    const std::lock_guard guard(mutex);
    if (segments.empty() || end <= storedUpTo || end > EndPosition()) {
        return false;
    }
    storedUpTo = end;
    pendingCount = count > pendingCount ? 0 : pendingCount - count;
    if (storedUpTo == EndPosition()) {
        pendingCount = 0;
    }
    RemoveStoredSegments();
    // Wholly stored and grown, or its disk (nearly) full: a fresh segment takes the appends.
    if (storedUpTo == EndPosition() &&
        (segments.back().size > kRenewAbove || failed ||
         (segments.back().size > kLowRoomSegment && FreeBytes(fd) < kRenewAbove))) {
        // The new segment begins with the open notes, which belong to the appending
        // thread: it renews at its next append or flush.
        renewDue = true;
        return true;
    }
    if (storedUpTo.segment == segments.back().number) {
        WriteHint();
    }
    return true;
}

bool CEventJournal::Renew() {
    const std::uint64_t number =
        segments.empty() ? FirstSegmentNumber() : segments.back().number + 1;
    if (!segments.empty() && !StartSegment(number)) {
        if (lastError != ENOSPC && lastError != EDQUOT) {
            return false;
        }
        // No room for a second file: the stored one goes first. Only its open notes are
        // at risk, should a kill come before the new segment stands.
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
        ::unlink(SegmentPath(segments.back().number).c_str());
        segments.pop_back();
    }
    if (segments.empty() || segments.back().number != number) {
        if (!StartSegment(number)) {
            return false;
        }
    }
    storedUpTo = EndPosition();
    RemoveStoredSegments();
    failed = false;
    return true;
}

void CEventJournal::RenewIfDue() {
    if (!renewDue) {
        return;
    }
    renewDue = false;
    // Lines appended since are not stored yet: the segment stays until they are.
    if (lockFd >= 0 && !segments.empty() && storedUpTo == EndPosition()) {
        Renew();
    }
}

std::size_t CEventJournal::PendingCount() const {
    const std::lock_guard guard(mutex);
    return pendingCount;
}

CEventJournal::Position CEventJournal::StoredPosition() const {
    const std::lock_guard guard(mutex);
    return storedUpTo;
}

std::size_t CEventJournal::UnreadableLines() const {
    const std::lock_guard guard(mutex);
    return unreadableLines;
}

bool CEventJournal::Failed() const {
    const std::lock_guard guard(mutex);
    return failed;
}

int CEventJournal::LastError() const {
    const std::lock_guard guard(mutex);
    return lastError;
}

void CEventJournal::WriteHint() {
    // Only a hint: not synced; the database's position is what counts.
    const std::string header = HeaderLine(storedUpTo.offset);
    recording::WriteAllAt(fd, header.data(), header.size(), 0);
}

void CEventJournal::RemoveStoredSegments() {
    while (segments.size() > 1 && segments.front().number < storedUpTo.segment) {
        ::unlink(SegmentPath(segments.front().number).c_str());
        segments.erase(segments.begin());
    }
}
