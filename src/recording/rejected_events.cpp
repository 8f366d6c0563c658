/*
 * Appends each refused event as one line to a text file of its server and reports success only
 * once the data is synced. The file size before the write serves as the way back: a failed Add and
 * a later Undo both cut the file to it. Several Adds to one file must therefore be undone newest
 * first, since cutting to an older size also removes the lines after it.
 */
#include "recording/rejected_events.h"

#include <QDir>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/private_files.h"
#include "recording/journal_file_io.h"
#include "transfer/event_export.h"

namespace recording {

namespace {

// The message in one field: no TAB, CR or LF.
std::string OneField(const std::string& text) {
    std::string field;
    for (const char c : text) {
        field += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
    }
    return field;
}

// Replaces whatever could upset a file name, such as a slash, byte by byte: "gate 1/a" becomes
// "gate_1_a", and an empty host becomes "_".
std::string FileNamePart(const std::string& host) {
    std::string part;
    for (const char c : host) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        part += plain ? c : '_';
    }
    return part.empty() ? std::string("_") : part;
}

} // namespace

void CRejectedEvents::SetFolder(const std::string& journalFolder) {
    folder = journalFolder + "/rejected";
}

std::string CRejectedEvents::FileFor(const std::string& host, int port) const {
    return folder + "/" + FileNamePart(host) + "-" + std::to_string(port) + ".txt";
}

bool CRejectedEvents::Add(const JournalEntry& entry, const std::string& error, Added& added) {
    // The folder is empty until SetFolder was called; then nothing can be set aside.
    if (folder.empty() || !platform::MakePrivateFolder(folder)) {
        return false;
    }
    added.path = FileFor(entry.host, entry.port);
    // Opened without truncation, so earlier lines stay; the mode applies only when the file is
    // created.
    const int fd = ::open(added.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return false;
    }
    added.sizeBefore = static_cast<std::uint64_t>(info.st_size);
    std::string text;
    // An empty file gets the header first, also when an Undo has cut it back to 0.
    if (added.sizeBefore == 0) {
        text = std::string(transfer::kHeaderColumns) + '\t' + OneField(entry.comment) + '\t' +
               OneField(entry.host) + '\t' + std::to_string(entry.port) + '\t' +
               std::to_string(entry.eventClass) + transfer::kLineEnd;
    }
    text += std::string(entry.row.tagId) + '\t' + entry.row.recorded + '\t' + entry.row.direction +
            '\t' + std::to_string(entry.row.filterSet) + '\t' + OneField(error) +
            transfer::kLineEnd;
    const bool written =
        WriteAllAt(fd, text.data(), text.size(), added.sizeBefore) && SyncData(fd) == 0;
    // Cutting off a partial line lets the next Add begin at a line start.
    if (!written && ::ftruncate(fd, static_cast<off_t>(added.sizeBefore)) != 0) {
        // The part stays; an import skips a line it cannot read.
    }
    ::close(fd);
    return written;
}

void CRejectedEvents::Undo(const Added& added) {
    if (!added.path.empty() &&
        ::truncate(added.path.c_str(), static_cast<off_t>(added.sizeBefore)) != 0) {
        // A line too many: it is in the database as well, the import would add it again.
    }
}

} // namespace recording
