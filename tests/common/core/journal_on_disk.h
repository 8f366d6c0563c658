// A recording's journal as another program sees it on disk, without taking its lock: the
// entries of its segment files, and which of them the database's RecordingProgress row
// does not cover yet. For tests that look at what a running or killed recording left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recording/journal_entry.h"

namespace testenv {

struct JournalPlace {
    std::uint64_t segment = 0;
    std::uint64_t offset = 0;
};

// The stored position of recordingKey in the database of dataSource ({} without a row).
JournalPlace StoredJournalPlace(const std::string& dataSource, const std::string& recordingKey);
// Every event and buffered event in the segments of folder after place, oldest first.
std::vector<JournalEntry> JournalEntriesAfter(const std::string& folder, JournalPlace place = {});
// The open notes of unacknowledged buffers in the segments of folder: buffered events and
// notes since the last acknowledgement of their server, all servers together.
std::size_t OpenNotesOnDisk(const std::string& folder);
// The entries of the journal of dataSource (recorded without a configuration file, or of
// configurationPath) that its database does not hold yet.
std::size_t PendingOnDisk(const std::string& dataSource, const std::string& configurationPath = {});

} // namespace testenv
