// How far a recording's journal is stored, kept in the database itself: the table
// RecordingProgress has one row per recording (its key: data source and configuration),
// with the journal segment and the byte offset after the last entry stored. The writer
// updates it in the same transaction as the rows it covers, so the rows and the position
// are committed together or not at all, and a start replays the journal from exactly
// there. Readers of Devices and Events see nothing of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

class COdbcConnection;

namespace db {

constexpr const char* kRecordingProgressTable = "RecordingProgress";
// Characters of the column RecordingKey.
constexpr std::size_t kRecordingKeyLength = 64;
// Characters of the column Updated.
constexpr std::size_t kUpdatedLength = 32;
// How a store that also writes the position reports a recording without its row: nothing
// was stored.
constexpr const char* kNoProgressRowState = "02000";
constexpr const char* kNoProgressRow = "the recording has no progress row";

struct JournalProgress {
    std::uint64_t segment = 0; // 0: nothing of the journal is stored
    std::uint64_t offset = 0;
};

// The UPDATE of a recording's position, with keyText (a parameter marker, or the key as
// a literal) standing for the key. The numbers and the time are the program's own.
std::string ProgressUpdateText(const JournalProgress& progress, const std::string& keyText);
// The same UPDATE with a parameter marker for each value, in this order: JournalSegment,
// JournalOffset, Updated (ProgressTimeText), RecordingKey. For a statement prepared once.
std::string ProgressUpdateMarkersText();
// The text of the column Updated for the present second (local time), valid until the
// next call on the same thread.
const std::string& ProgressTimeText();

class CRecordingProgress {
public:
    explicit CRecordingProgress(COdbcConnection& connection);
    // The recording whose row is read and written.
    void SetKey(std::string recordingKey) { key = std::move(recordingKey); }

    // Creates the table when it is missing (another recorder creating it at the same
    // moment is no failure) and the recording's row when it has none; then reads the
    // position into progress. False when a statement failed (the connection's last
    // SQLSTATE and diagnostics say why).
    bool Prepare(JournalProgress& progress);
    // Writes the position, inside the caller's transaction.
    bool Write(const JournalProgress& progress);
    // The UPDATE that Write runs, with the key as its one parameter: for a statement that
    // writes the position together with a row (PostgreSQL's WITH ... INSERT).
    std::string UpdateText(const JournalProgress& progress) const;
    const std::string& Key() const { return key; }

private:
    bool Exists();
    bool Read(JournalProgress& progress, bool& found);

    COdbcConnection& connection;
    std::string key;
};

} // namespace db
