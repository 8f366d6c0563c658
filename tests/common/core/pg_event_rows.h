// Event rows for the tests of the PostgreSQL stores: rows at the ends of every column's
// range, an event store on a new database of the test server, and what that database
// holds, read on a connection of its own.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "db/event_row.h"
#include "db/event_store.h"
#include "odbc_test_sources.h"

namespace dbtest {

constexpr const char* kEventsQuery =
    "SELECT TagID, Recorded, Direction, Filterset, DeviceID FROM Events ORDER BY Recorded, TagID";

inline EventRow Row(const char* tagId, const char* recorded, char direction, int filterSet,
                    int deviceId) {
    EventRow row;
    std::snprintf(row.tagId, sizeof row.tagId, "%s", tagId);
    std::snprintf(row.recorded, sizeof row.recorded, "%s", recorded);
    row.direction = direction;
    row.filterSet = filterSet;
    row.deviceId = deviceId;
    return row;
}

// The rows at the ends of every column's range, and a leap second that the server takes.
inline std::vector<EventRow> EdgeRows() {
    return {
        Row("0000000000000000", "2000-01-01 00:00:00", '+', 0, -1),
        Row("FFFFFFFFFFFFFFFF", "2255-12-31 23:59:59", '-', 255, 2147483647),
        Row("0123456789ABCDEF", "2024-02-29 12:00:00", '+', 17, 0),
        Row("E000000000000001", "2007-03-05 14:07:09", '-', 200, 1),
        Row("E000000000000002", "2007-03-05 14:07:60", '-', 200, 1),
    };
}

// Opens target on a new database of server (the tables created); returns its data source.
inline std::string OpenPgStore(CEventStore& target, const PgServer& server) {
    const std::string source = AddPgDataSource(server);
    target.SetDataSourceNameReader([source] { return source; });
    EXPECT_EQ(target.OpenDatabase(1), 1);
    return source;
}

// The rows of Events, columns joined with '|'.
inline std::vector<std::string> StoredEvents(const std::string& source) {
    return QueryRows(source, kEventsQuery, 5).value_or(std::vector<std::string>{});
}

// "segment|offset" of the only progress row; "none" when it cannot be read.
inline std::string StoredPosition(const std::string& source) {
    return QueryRows(source, "SELECT JournalSegment, JournalOffset FROM RecordingProgress", 2)
        .value_or(std::vector<std::string>{"none"})
        .at(0);
}

} // namespace dbtest
