// The ODBC escape for a date and time, as the statistics and the export compare Recorded
// with it: {ts 'YYYY-MM-DD hh:mm:ss'}.
#pragma once

#include <QDateTime>

#include <string>

namespace db {

// The literal of moment's date and time of day (whole seconds, no time zone).
std::string TimestampLiteral(const QDateTime& moment);

} // namespace db
