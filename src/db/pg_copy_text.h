// The rows of Events in the text format of PostgreSQL's COPY FROM STDIN: one line per
// row, the columns TagID, Recorded, Direction, Filterset and DeviceID separated by tabs,
// with the values that the ODBC INSERT binds (db/event_insert_rows.h): the tag id and the
// time text as they are, the direction letter, the two numbers in decimal. Every
// backslash, tab, line feed and carriage return inside a value is escaped, so no value can
// end a field, a row or the data.
#pragma once

#include <cstddef>
#include <string>

struct EventRow;

namespace db {

// The columns of a COPY of event rows, in the order of the line's fields.
constexpr const char* kCopyEventColumns = "TagID, Recorded, Direction, Filterset, DeviceID";

// Appends the line of row (with its line feed) to data.
void AppendCopyLine(std::string& data, const EventRow& row);

// Appends text escaped for a field of COPY's text format.
void AppendCopyField(std::string& data, const char* text, std::size_t length);

} // namespace db
