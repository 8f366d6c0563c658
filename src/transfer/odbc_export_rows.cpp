#include "transfer/odbc_export_rows.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>

#include "db/event_store.h"
#include "db/timestamp_literal.h"

namespace {

constexpr long long kSecondsPerDay = 86400;

bool GotValue(SQLRETURN result, SQLLEN indicator) {
    return (result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO) && indicator != SQL_NULL_DATA;
}

// Character data of column; empty for NULL (never a value left from an earlier row).
template <long Bytes>
const char* TextColumn(SQLHSTMT statement, SQLUSMALLINT column, char (&buffer)[Bytes]) {
    SQLLEN indicator = 0;
    buffer[0] = '\0';
    const SQLRETURN got = SQLGetData(statement, column, SQL_C_CHAR, buffer, Bytes, &indicator);
    if (!GotValue(got, indicator)) {
        buffer[0] = '\0';
    }
    return buffer;
}

// The moment days days before now, counted on the local clock's reading as the Windows
// program did (whole days of 24 hours, no time zone).
QDateTime CutOff(const QDateTime& now, int days) {
    const QDateTime clock(now.date(), now.time(), Qt::UTC);
    const QDateTime cut = clock.addSecs(-kSecondsPerDay * days);
    return QDateTime(cut.date(), cut.time(), Qt::UTC);
}

} // namespace

namespace transfer {

COdbcExportRows::COdbcExportRows(CEventStore& store, int deviceId, int days, const QDateTime& now)
    : store(store), deviceId(deviceId), days(days), now(now) {}

std::vector<std::string> COdbcExportRows::DeviceFields() {
    std::vector<std::string> fields;
    COdbcConnection& connection = store.Connection();
    if (connection.Execute("SELECT Description, Host, Port, EventClass FROM " +
                           store.DevicesTable() + " WHERE DeviceID=" + std::to_string(deviceId)) &&
        connection.Fetch()) {
        for (int column = 1; column <= 4; ++column) {
            fields.push_back(connection.GetColumnText(column));
        }
    }
    return fields;
}

bool COdbcExportRows::Start() {
    std::string query = "SELECT TagID, Recorded, Direction, Filterset FROM " + store.EventsTable() +
                        " WHERE DeviceID=" + std::to_string(deviceId);
    if (days > 0) {
        const QDateTime from = now.isValid() ? now : QDateTime::currentDateTime();
        query += " AND Recorded>" + db::TimestampLiteral(CutOff(from, days));
    }
    query += " ORDER BY Recorded";
    return store.Connection().Execute(query);
}

bool COdbcExportRows::Next(ExportRow& row) {
    COdbcConnection& connection = store.Connection();
    if (!connection.Fetch()) {
        return false;
    }
    const SQLHSTMT statement = connection.GetStatementHandle();
    TextColumn(statement, 1, tagId);

    SQL_TIMESTAMP_STRUCT time{};
    SQLLEN indicator = 0;
    recorded[0] = '\0';
    if (GotValue(SQLGetData(statement, 2, SQL_C_TYPE_TIMESTAMP, &time, sizeof time, &indicator),
                 indicator) &&
        time.month != 0) {
        // Month 0 is how the SQLite driver gives a NULL time.
        std::snprintf(recorded, sizeof recorded, "%d-%02d-%02d %02d:%02d:%02d", time.year,
                      time.month, time.day, time.hour, time.minute, time.second);
    }
    TextColumn(statement, 3, direction);

    // As text: not every driver reports NULL for an integer target.
    char filterText[kNumberBytes];
    filterSet[0] = '\0';
    if (*TextColumn(statement, 4, filterText)) {
        std::snprintf(filterSet, sizeof filterSet, "%ld", std::strtol(filterText, nullptr, 10));
    }
    row = {tagId, recorded, direction, filterSet};
    return true;
}

void COdbcExportRows::Abandon() {
    // An open cursor would hold the database meanwhile.
    SQLFreeStmt(store.Connection().GetStatementHandle(), SQL_CLOSE);
}

} // namespace transfer
