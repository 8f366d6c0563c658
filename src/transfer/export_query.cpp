#include "transfer/export_query.h"

#include "odbc/timestamp_literal.h"

namespace {

constexpr long long kSecondsPerDay = 86400;
constexpr const char* kColumns = "SELECT TagID, Recorded, Direction, Filterset";
constexpr const char* kOrder = " ORDER BY Recorded";
// What the ODBC escape of a moment puts around its string literal.
constexpr std::size_t kEscapeHead = 4; // "{ts "
constexpr std::size_t kEscapeTail = 1; // "}"

// The moment days days before now, counted on the local clock's reading as the Windows
// program did (whole days of 24 hours, no time zone).
QDateTime CutOff(const QDateTime& now, int days) {
    const QDateTime clock(now.date(), now.time(), Qt::UTC);
    const QDateTime cut = clock.addSecs(-kSecondsPerDay * days);
    return QDateTime(cut.date(), cut.time(), Qt::UTC);
}

} // namespace

namespace transfer {

std::string ExportQuery::FromWhere(TimeLiteral literal) const {
    std::string clause = " FROM " + eventsTable + " WHERE DeviceID=" + std::to_string(deviceId);
    if (days > 0) {
        const QDateTime from = now.isValid() ? now : QDateTime::currentDateTime();
        clause += " AND Recorded>" + literal(CutOff(from, days));
    }
    return clause;
}

std::string ExportQuery::Rows(TimeLiteral literal, const std::string& extraColumns) const {
    return kColumns + extraColumns + FromWhere(literal) + kOrder;
}

std::string OdbcTimeLiteral(const QDateTime& moment) {
    return db::TimestampLiteral(moment);
}

std::string PlainTimeLiteral(const QDateTime& moment) {
    const std::string escape = db::TimestampLiteral(moment);
    return escape.substr(kEscapeHead, escape.size() - kEscapeHead - kEscapeTail);
}

} // namespace transfer
