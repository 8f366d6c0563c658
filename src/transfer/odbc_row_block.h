// A block of the export's rows fetched at once through ODBC: the four columns TagID,
// Recorded, Direction and Filterset bound to arrays (a block cursor), so that one
// SQLFetch gives up to a block of rows instead of one call per value and row. The
// drivers convert bound columns as they convert SQLGetData's values.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <vector>

#include "transfer/export_rows.h"
#include "transfer/export_values.h"

namespace transfer {

class COdbcRowBlock {
public:
    explicit COdbcRowBlock(std::size_t capacity);
    ~COdbcRowBlock();
    COdbcRowBlock(const COdbcRowBlock&) = delete;
    COdbcRowBlock& operator=(const COdbcRowBlock&) = delete;

    // Binds the columns of statement's result and asks for blocks of the capacity (a
    // driver may give fewer rows per fetch).
    void Bind(SQLHSTMT statement);
    // Takes the bindings off the statement again, so that it points into no buffer of
    // this block.
    void Unbind();
    // Before every fetch: every text reads as NULL and every time as zero until the driver
    // sets it, so that a value it could not convert gives an empty field, as it did
    // without a block.
    void Clear();
    // After a fetch that succeeded: a driver that does not count its rows fetched one.
    void Fetched();
    // The rows of the last fetch.
    std::size_t Rows() const { return fetched; }
    // The row at index of the last fetch; its texts stay valid until the next call.
    void Row(std::size_t index, ExportRow& row);

private:
    std::size_t capacity;
    SQLHSTMT bound = SQL_NULL_HSTMT;
    SQLULEN fetched = 0;
    std::vector<char> tagIds;
    std::vector<SQL_TIMESTAMP_STRUCT> times;
    std::vector<char> directions;
    std::vector<char> filterSets;
    std::vector<SQLLEN> tagIdLengths, timeLengths, directionLengths, filterSetLengths;
    std::vector<SQLUSMALLINT> status;
    char recorded[kTimeBytes] = "";
    char filterSet[kNumberBytes] = "";
};

// The driver's timestamp as the export writes it: empty for month 0, which a zeroed
// structure keeps where the driver gives no time (NULL). Its indicator is not looked at,
// as the export never did: the SQLite driver reports an invalid date (month 13, 31 April)
// as NULL but fills in its fields, and those fields are what the export has written.
void FormatOdbcTime(char* out, const SQL_TIMESTAMP_STRUCT& time);

} // namespace transfer
