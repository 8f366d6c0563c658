#include "db/device_rows.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "odbc/odbc_connection.h"

namespace {

// Reads one column of the current row as text, in pieces when it is long; false for NULL
// or a failure.
bool ReadText(SQLHSTMT statement, SQLUSMALLINT column, std::string& text) {
    text.clear();
    char buffer[256];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN got =
            SQLGetData(statement, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
        if (got == SQL_NO_DATA) {
            return true;
        }
        if (!SQL_SUCCEEDED(got) || indicator == SQL_NULL_DATA) {
            return false;
        }
        const std::size_t piece = strnlen(buffer, sizeof buffer - 1);
        text.append(buffer, piece);
        // A piece that filled the buffer may have more behind it (SQLSTATE 01004).
        if (got == SQL_SUCCESS || piece < sizeof buffer - 1) {
            return true;
        }
    }
}

} // namespace

bool CDeviceRows::Read(COdbcConnection& connection, const std::string& table,
                       const std::function<bool()>& stop, std::size_t rowsBetweenStops) {
    rows.clear();
    byKey.clear();
    largestId = 0;
    if (!connection.Execute("SELECT DeviceID, Host, Port, EventClass, Description FROM " + table)) {
        return false;
    }
    const SQLHSTMT statement = connection.GetStatementHandle();
    std::string id, host, port;
    DeviceRow row;
    bool anyId = false;
    for (std::size_t read = 1; connection.Fetch(); ++read) {
        if (stop && rowsBetweenStops > 0 && read % rowsBetweenStops == 0 && stop()) {
            return false;
        }
        const bool hasId = ReadText(statement, 1, id);
        const bool hasHost = ReadText(statement, 2, host);
        const bool hasPort = ReadText(statement, 3, port);
        row.eventClassNull = !ReadText(statement, 4, row.eventClass);
        row.descriptionNull = !ReadText(statement, 5, row.description);
        // A NULL DeviceID counts for no maximum, and a row found by host and port reads
        // it as 0, as the text of a NULL column reads.
        row.id = hasId ? static_cast<int>(std::strtol(id.c_str(), nullptr, 10)) : 0;
        if (hasId) {
            largestId = anyId ? std::max(largestId, row.id) : row.id;
            anyId = true;
        }
        if (!hasHost || !hasPort) {
            // Matches no server: Host=? and Port=n are never true for a NULL.
            continue;
        }
        row.host = host;
        row.port = static_cast<int>(std::strtol(port.c_str(), nullptr, 10));
        rows.push_back(std::move(row));
    }
    // Fetch gives 0 for the end and for a failure alike; a failure leaves its SQLSTATE.
    if (!connection.LastSqlState().empty()) {
        return false;
    }
    // Indexed once all are read, so that the keys' views stay valid. The first row of a
    // host and port is the one a look-up would find.
    byKey.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        byKey.emplace(DeviceKey{rows[i].host, rows[i].port}, i);
    }
    return true;
}

const DeviceRow* CDeviceRows::Find(const std::string& host, int port) const {
    const auto found = byKey.find(DeviceKey{host, port});
    return found == byKey.end() ? nullptr : &rows[found->second];
}
