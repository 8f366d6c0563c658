// The texts of an export line's fields as the ODBC drivers give them: TagID and Direction
// as character data cut to their buffers, Recorded as a timestamp written with
// "%d-%02d-%02d %02d:%02d:%02d" (fractions dropped), Filterset as character data read
// with strtol and written with "%ld". Every reader of the rows (ODBC, COPY, SQLite's own
// interface) makes its fields with these, so the bytes of the file do not depend on it.
#pragma once

#include <cstddef>

namespace transfer {

// Buffer sizes, the terminating zero included, as the export has always read them.
constexpr std::size_t kTagIdBytes = 40;
constexpr std::size_t kDirectionBytes = 5;
constexpr std::size_t kNumberBytes = 32;
constexpr std::size_t kTimeBytes = 64;

// The fields of one date and time, as an ODBC timestamp holds them.
struct ExportTime {
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The first bytes - 1 bytes of text (or all of it), ended with a zero: how a driver fills
// a character buffer of that size.
void CopyCut(char* out, std::size_t bytes, const char* text, std::size_t length);

// "%d-%02d-%02d %02d:%02d:%02d" of time into out (at least kTimeBytes).
void FormatTime(char* out, const ExportTime& time);

// Filterset from the driver's character data: empty stays empty, anything else is read
// with strtol and written as "%ld". text holds at most kNumberBytes - 1 bytes.
void FormatFilterSet(char* out, const char* text);

// "%ld" of value into out (at least kNumberBytes).
void FormatLong(char* out, long value);

} // namespace transfer
