#include "transfer/event_export.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "db/event_store.h"
#include "db/timestamp_literal.h"
#include "transfer/export_file.h"

namespace {

constexpr SQLLEN kTagIdBytes = 40;
constexpr SQLLEN kDirectionBytes = 5;
constexpr SQLLEN kNumberBytes = 32;
constexpr std::size_t kTimeBytes = 64;
// Room for the four fields with their TABs and the line end.
constexpr std::size_t kLineBytes =
    static_cast<std::size_t>(kTagIdBytes + kDirectionBytes + kNumberBytes) + kTimeBytes + 8;
constexpr long long kSecondsPerDay = 86400;

bool GotValue(SQLRETURN result, SQLLEN indicator) {
    return (result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO) && indicator != SQL_NULL_DATA;
}

// Character data of column; empty for NULL (never a value left from an earlier row).
template <SQLLEN Bytes>
const char* TextColumn(SQLHSTMT statement, SQLUSMALLINT column, char (&buffer)[Bytes]) {
    SQLLEN indicator = 0;
    buffer[0] = '\0';
    const SQLRETURN got = SQLGetData(statement, column, SQL_C_CHAR, buffer, Bytes, &indicator);
    if (!GotValue(got, indicator)) {
        buffer[0] = '\0';
    }
    return buffer;
}

// One event line; a NULL column gives an empty field.
void WriteEventLine(transfer::ExportFile& file, SQLHSTMT statement) {
    char tagId[kTagIdBytes];
    char direction[kDirectionBytes];
    TextColumn(statement, 1, tagId);

    SQL_TIMESTAMP_STRUCT recorded{};
    SQLLEN indicator = 0;
    char time[kTimeBytes] = "";
    if (GotValue(
            SQLGetData(statement, 2, SQL_C_TYPE_TIMESTAMP, &recorded, sizeof recorded, &indicator),
            indicator) &&
        recorded.month != 0) {
        // Month 0 is how the SQLite driver gives a NULL time.
        std::snprintf(time, sizeof time, "%d-%02d-%02d %02d:%02d:%02d", recorded.year,
                      recorded.month, recorded.day, recorded.hour, recorded.minute,
                      recorded.second);
    }
    TextColumn(statement, 3, direction);

    // As text: not every driver reports NULL for an integer target.
    char filterText[kNumberBytes];
    char filter[kNumberBytes] = "";
    if (*TextColumn(statement, 4, filterText)) {
        std::snprintf(filter, sizeof filter, "%ld", std::strtol(filterText, nullptr, 10));
    }
    char line[kLineBytes];
    const int length = std::snprintf(line, sizeof line, "%s\t%s\t%s\t%s%s", tagId, time, direction,
                                     filter, transfer::kLineEnd);
    if (length > 0) {
        file.Write(line, std::min(static_cast<std::size_t>(length), sizeof line - 1));
    }
}

// The moment days days before now, counted on the local clock's reading as the Windows
// program did (whole days of 24 hours, no time zone).
QDateTime CutOff(const QDateTime& now, int days) {
    const QDateTime clock(now.date(), now.time(), Qt::UTC);
    const QDateTime cut = clock.addSecs(-kSecondsPerDay * days);
    return QDateTime(cut.date(), cut.time(), Qt::UTC);
}

std::string HeaderLine(CEventStore& store, int deviceId) {
    std::string header = transfer::kHeaderColumns;
    COdbcConnection& connection = store.connection;
    if (connection.Execute("SELECT Description, Host, Port, EventClass FROM " + store.devicesTable +
                           " WHERE DeviceID=" + std::to_string(deviceId)) &&
        connection.Fetch()) {
        for (int column = 1; column <= 4; ++column) {
            header += '\t';
            header += connection.GetColumnText(column);
        }
    }
    return header + transfer::kLineEnd;
}

} // namespace

namespace transfer {

ExportResult WriteEventExport(CEventStore& store, int deviceId, const std::string& path, int days,
                              const ExportOptions& options) {
    ExportResult result;
    ExportFile file(path);
    if (!file.IsOpen()) {
        result.writeError = file.ErrorText();
        return result;
    }
    file.Write(HeaderLine(store, deviceId));

    std::string query = "SELECT TagID, Recorded, Direction, Filterset FROM " + store.eventsTable +
                        " WHERE DeviceID=" + std::to_string(deviceId);
    if (days > 0) {
        const QDateTime now = options.now.isValid() ? options.now : QDateTime::currentDateTime();
        query += " AND Recorded>" + db::TimestampLiteral(CutOff(now, days));
    }
    query += " ORDER BY Recorded";
    COdbcConnection& connection = store.connection;
    if (!connection.Execute(query)) {
        result.outcome = ExportResult::QueryFailed;
        return result;
    }
    const SQLHSTMT statement = connection.GetStatementHandle();
    long rows = 0;
    while (!file.Failed() && connection.Fetch()) {
        WriteEventLine(file, statement);
        if (++rows % kProgressRows == 0 && options.progress) {
            options.progress(rows);
        }
    }
    if (file.Failed()) {
        // The rows left are not needed; the open cursor would hold the database meanwhile.
        SQLFreeStmt(statement, SQL_CLOSE);
    }
    if (!file.Close()) {
        result.outcome = ExportResult::WriteFailed;
        result.writeError = file.ErrorText();
        return result;
    }
    result.outcome = ExportResult::Written;
    return result;
}

} // namespace transfer
