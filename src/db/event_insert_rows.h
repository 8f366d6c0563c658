// The parameter values of the event INSERT for one or more rows, in buffers that stay in
// place, so a statement prepared once is bound once and then only executed. Each row
// holds the five values of one Events row exactly as the text statement would write them:
// the tag id as 16 hexadecimal digits, the time as "YYYY-MM-DD hh:mm:ss", '+' or '-', the
// filter set and the device id.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <string>
#include <vector>

struct EventRow;
struct TagEvent;

class CEventInsertRows {
public:
    explicit CEventInsertRows(std::size_t capacity);

    std::size_t Capacity() const { return tagIds.size(); }
    std::size_t Count() const { return count; }
    bool IsFull() const { return count == Capacity(); }
    void Clear() { count = 0; }
    // Appends the event's values; false when every row is taken.
    bool Add(int deviceId, const TagEvent& event);
    // Appends the values of row (a row of the journal keeps its time text as it is).
    bool Add(const EventRow& row);

    // "INSERT INTO table (TagID, Recorded, Direction, Filterset, DeviceID)".
    static std::string IntoText(const std::string& table);
    // IntoText, then "VALUES ( ?, ?, ?, ?, ? )" with rows groups of markers.
    static std::string InsertText(const std::string& table, std::size_t rows);
    // The values of row as SQL text, in the order of IntoText's columns: every value is
    // the program's own (hexadecimal digits, a checked time, '+' or '-', numbers).
    static std::string ValuesText(const EventRow& row);
    // Binds the markers of the first rows rows of a statement, after the first
    // markersBefore markers, which belong to others.
    SQLRETURN Bind(SQLHSTMT statement, std::size_t rows, SQLUSMALLINT markersBefore = 0);

private:
    struct TagText {
        char text[17];
    };
    struct TimeText {
        // Room for bytes beyond the calendar's ranges, which the text statement would
        // also have written as they are.
        char text[32];
    };
    struct DirectionText {
        char text[2];
    };

    std::vector<TagText> tagIds;
    std::vector<TimeText> times;
    std::vector<DirectionText> directions;
    std::vector<SQLINTEGER> filterSets;
    std::vector<SQLINTEGER> deviceIds;
    std::vector<SQLLEN> tagLengths;
    std::vector<SQLLEN> timeLengths;
    std::vector<SQLLEN> directionLengths;
    std::size_t count = 0;
};
