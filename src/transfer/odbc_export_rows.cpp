#include "transfer/odbc_export_rows.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>

#include "db/event_store.h"
#include "db/quiet_connection.h"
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

std::string COdbcExportRows::FromWhere() const {
    std::string clause =
        " FROM " + store.EventsTable() + " WHERE DeviceID=" + std::to_string(deviceId);
    if (days > 0) {
        const QDateTime from = now.isValid() ? now : QDateTime::currentDateTime();
        clause += " AND Recorded>" + db::TimestampLiteral(CutOff(from, days));
    }
    return clause;
}

long COdbcExportRows::Count() {
    COdbcConnection& connection = store.Connection();
    // Only for the progress window's share: a failure shows no dialog of its own (the
    // event query that follows reports it).
    const CQuietConnection quiet(connection);
    if (!connection.Execute("SELECT COUNT(*)" + FromWhere()) || !connection.Fetch()) {
        return -1;
    }
    const std::string count = connection.GetColumnText(1);
    char* end = nullptr;
    const long value = std::strtol(count.c_str(), &end, 10);
    return end != count.c_str() && value >= 0 ? value : -1;
}

bool COdbcExportRows::Start() {
    return store.Connection().Execute("SELECT TagID, Recorded, Direction, Filterset" + FromWhere() +
                                      " ORDER BY Recorded");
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
