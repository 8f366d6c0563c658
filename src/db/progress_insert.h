// The INSERT of one row that writes the recording's journal position in the same statement
// (PostgreSQL): "WITH position AS (UPDATE RecordingProgress ... RETURNING RecordingKey)
// INSERT INTO Events (...) SELECT ... FROM position". The row goes in only together with
// the update of the recording's row, so a recording without one stores nothing (0 rows);
// in autocommit the statement is one transaction, with one round trip.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <string>

#include "db/recording_progress.h"

struct EventRow;

namespace db {

// With parameter markers: first the position's (ProgressUpdateMarkersText), then the
// row's (CEventInsertRows::Bind after CProgressParameters::kMarkers).
std::string ProgressInsertText(const std::string& table);
// With the position's and the row's values as text and the key as the one marker.
std::string ProgressInsertText(const std::string& table, const JournalProgress& position,
                               const EventRow& row);

// The position's parameter values of the prepared statement, in buffers that stay in
// place, so that they are bound once and then only set per row.
class CProgressParameters {
public:
    // Markers of the position, the first of the statement.
    static constexpr SQLUSMALLINT kMarkers = 4;

    // The values of position and key, with the present time; false when they do not fit
    // the bound buffers (a key longer than its column can hold, a number beyond BIGINT).
    bool Set(const JournalProgress& position, const std::string& recordingKey);
    SQLRETURN Bind(SQLHSTMT statement);

private:
    // Any character of the key may take four bytes of UTF-8.
    static constexpr std::size_t kKeyBytes = 4 * kRecordingKeyLength;

    SQLBIGINT segment = 0;
    SQLBIGINT offset = 0;
    char updated[kUpdatedLength + 1] = {};
    char key[kKeyBytes + 1] = {};
    SQLLEN updatedLength = 0;
    SQLLEN keyLength = 0;
};

} // namespace db
