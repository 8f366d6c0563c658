#include "odbc/timestamp_literal.h"

#include <cstdio>

namespace db {

std::string TimestampLiteral(const QDateTime& moment) {
    const QDate date = moment.date();
    const QTime time = moment.time();
    char text[64];
    std::snprintf(text, sizeof text, "{ts '%d-%02d-%02d %02d:%02d:%02d'}", date.year(),
                  date.month(), date.day(), time.hour(), time.minute(), time.second());
    return text;
}

} // namespace db
