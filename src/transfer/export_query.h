// The export's query: one device's events, optionally only those recorded strictly after
// the moment days days before now, oldest first. Each reader writes the moment of that
// cut as its database takes a literal.
#pragma once

#include <QDateTime>

#include <string>

namespace transfer {

// Writes a moment (whole seconds, no time zone) as a literal of the query's language.
using TimeLiteral = std::string (*)(const QDateTime& moment);

struct ExportQuery {
    std::string eventsTable;
    int deviceId = 0;
    // > 0: only the events of the last days days.
    int days = 0;
    // The moment the cut counts back from; the computer's local time when invalid.
    QDateTime now;

    // " FROM <table> WHERE DeviceID=<id>[ AND Recorded><cut>]".
    std::string FromWhere(TimeLiteral literal) const;
    // "SELECT TagID, Recorded, Direction, Filterset" + FromWhere + " ORDER BY Recorded",
    // with extraColumns after the four.
    std::string Rows(TimeLiteral literal, const std::string& extraColumns = {}) const;
};

// The literal of the ODBC escape: {ts 'YYYY-MM-DD hh:mm:ss'}.
std::string OdbcTimeLiteral(const QDateTime& moment);
// A plain SQL string literal: 'YYYY-MM-DD hh:mm:ss'.
std::string PlainTimeLiteral(const QDateTime& moment);

} // namespace transfer
