#include "recording/event_journal.h"

#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/private_files.h"
#include "recording/journal_file_io.h"

namespace {

// The first line: a fixed width, so that its offset is rewritten in place.
constexpr char kHeaderPrefix[] = "VELTRANA-JOURNAL 1 replayed-up-to ";
constexpr std::size_t kOffsetDigits = 20;
constexpr std::uint64_t kHeaderSize = sizeof kHeaderPrefix - 1 + kOffsetDigits + 1;
constexpr std::size_t kReadChunk = 64 * 1024;
// Longer than any event line, its fields escaped: such a line is unreadable, and only
// this much of it is kept in memory.
constexpr std::size_t kMaxLineSize = 4096;

// Appends size bytes of data to a line that is read, up to kMaxLineSize and one byte more.
void AppendBounded(std::string& line, const char* data, std::size_t size) {
    if (line.size() <= kMaxLineSize) {
        line.append(data, std::min(size, kMaxLineSize + 1 - line.size()));
    }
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

bool CEventJournal::Open(const std::string& journalPath) {
    Close();
    path = journalPath;
    failed = false;
    lastError = 0;
    pendingCount = 0;
    const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
    if (!platform::MakePrivateFolder(folder.toStdString())) {
        return Fail(QFileInfo(folder).exists() ? ENOTDIR : EACCES);
    }
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return Fail(errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        Close();
        return Fail(error);
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (!ReadHeader(size)) {
        const int error = lastError ? lastError : EIO;
        ::close(fd);
        fd = -1;
        return Fail(error);
    }
    CountPending();
    return true;
}

// A new or empty file gets its first line; an existing one gives its stored offset.
bool CEventJournal::ReadHeader(std::uint64_t size) {
    char header[kHeaderSize + 1] = {};
    const bool whole = size >= kHeaderSize &&
                       ::pread(fd, header, kHeaderSize, 0) == static_cast<ssize_t>(kHeaderSize) &&
                       std::memcmp(header, kHeaderPrefix, sizeof kHeaderPrefix - 1) == 0 &&
                       header[kHeaderSize - 1] == '\n';
    if (!whole) {
        if (size > 0) {
            // Not a journal of this program: kept aside rather than overwritten.
            const std::string aside = path + ".unreadable";
            std::rename(path.c_str(), aside.c_str());
            ::close(fd);
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0) {
                return Fail(errno);
            }
        }
        fileSize = kHeaderSize;
        storedUpTo = kHeaderSize;
        return WriteHeader() && Flush();
    }
    fileSize = size;
    storedUpTo = std::strtoull(header + sizeof kHeaderPrefix - 1, nullptr, 10);
    if (storedUpTo < kHeaderSize || storedUpTo > fileSize) {
        // Past the end: the file was emptied but the offset not yet reset.
        storedUpTo = storedUpTo > fileSize ? fileSize : kHeaderSize;
    }
    return true;
}

bool CEventJournal::WriteHeader() {
    char header[kHeaderSize + 1];
    std::snprintf(header, sizeof header, "%s%0*llu\n", kHeaderPrefix,
                  static_cast<int>(kOffsetDigits), static_cast<unsigned long long>(storedUpTo));
    if (!recording::WriteAllAt(fd, header, kHeaderSize, 0)) {
        return Fail(errno);
    }
    dirty = true;
    return true;
}

// Counts the complete lines after the stored offset; a torn last line is cut off.
void CEventJournal::CountPending() {
    std::vector<char> buffer(kReadChunk);
    std::uint64_t offset = storedUpTo;
    std::uint64_t lastLineEnd = storedUpTo;
    while (offset < fileSize) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (got <= 0) {
            break;
        }
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[static_cast<std::size_t>(i)] == '\n') {
                ++pendingCount;
                lastLineEnd = offset + static_cast<std::uint64_t>(i) + 1;
            }
        }
        offset += static_cast<std::uint64_t>(got);
    }
    if (lastLineEnd < fileSize && ::ftruncate(fd, static_cast<off_t>(lastLineEnd)) == 0) {
        fileSize = lastLineEnd;
    }
}

void CEventJournal::Close() {
    if (fd < 0) {
        return;
    }
    Flush();
    ::close(fd);
    fd = -1;
}

bool CEventJournal::Append(const JournalEntry& entry) {
    line.clear();
    AppendJournalLine(entry, line);
    return WriteLine();
}

bool CEventJournal::Append(const std::string& host, int port, int eventClass,
                           const std::string& comment, const EventRow& row) {
    line.clear();
    AppendJournalLine(host, port, eventClass, comment, row, line);
    return WriteLine();
}

bool CEventJournal::WriteLine() {
    if (fd < 0) {
        return Fail(lastError ? lastError : EBADF);
    }
    if (!recording::WriteAllAt(fd, line.data(), line.size(), fileSize)) {
        const int error = errno;
        // A part that did reach the file is cut off again, so the next line starts clean.
        if (::ftruncate(fd, static_cast<off_t>(fileSize)) != 0) {
            // The part stays; the next append overwrites it from the same offset.
        }
        return Fail(error);
    }
    fileSize += line.size();
    ++pendingCount;
    dirty = true;
    failed = false;
    return true;
}

bool CEventJournal::Flush() {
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

std::size_t CEventJournal::ReadPending(std::size_t maxCount, std::vector<Pending>& out) {
    out.clear();
    if (fd < 0) {
        return 0;
    }
    std::vector<char> buffer(kReadChunk);
    std::uint64_t offset = storedUpTo;
    std::string partial;
    std::size_t skipped = 0;
    std::size_t unreadable = 0;
    while (offset < fileSize && out.size() < maxCount) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), fileSize - offset));
        const ssize_t got = ::pread(fd, buffer.data(), want, static_cast<off_t>(offset));
        if (got <= 0) {
            Fail(got < 0 ? errno : EIO);
            break;
        }
        std::size_t begin = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(got) && out.size() < maxCount; ++i) {
            if (buffer[i] != '\n') {
                continue;
            }
            AppendBounded(partial, buffer.data() + begin, i - begin);
            const std::uint64_t end = offset + i + 1;
            Pending pending{{}, end, skipped + 1};
            if (partial.size() <= kMaxLineSize && ParseJournalLine(partial, pending.entry)) {
                out.push_back(std::move(pending));
                // Counted once they are passed: skipped lines at the end are read again.
                unreadable += skipped;
                skipped = 0;
            } else {
                if (out.empty()) {
                    ++unreadable;
                    MarkStored(end, skipped + 1);
                    skipped = 0;
                } else {
                    ++skipped;
                }
            }
            partial.clear();
            begin = i + 1;
        }
        if (out.size() >= maxCount) {
            break;
        }
        AppendBounded(partial, buffer.data() + begin, static_cast<std::size_t>(got) - begin);
        offset += static_cast<std::uint64_t>(got);
    }
    if (unreadable > 0) {
        unreadableLines += unreadable;
        std::fprintf(stderr, "Veltrana: %s: %zu unreadable journal lines skipped\n", path.c_str(),
                     unreadable);
    }
    return out.size();
}

bool CEventJournal::MarkStored(std::uint64_t end, std::size_t count) {
    if (fd < 0 || end <= storedUpTo || end > fileSize) {
        return false;
    }
    storedUpTo = end;
    pendingCount = count > pendingCount ? 0 : pendingCount - count;
    if (storedUpTo == fileSize) {
        // Everything is stored: the lines go first, then the offset, so a crash in between
        // finds an offset past the end, which counts as empty.
        if (::ftruncate(fd, static_cast<off_t>(kHeaderSize)) != 0) {
            Fail(errno);
            return WriteHeader();
        }
        fileSize = kHeaderSize;
        storedUpTo = kHeaderSize;
        pendingCount = 0;
    }
    return WriteHeader();
}
