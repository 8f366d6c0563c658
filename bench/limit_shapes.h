// The limits that the program's stores are measured against: bare shapes that store
// batches of rows, each batch in a transaction of its own, with nothing of the program
// around them. Through ODBC (a multi-row INSERT prepared once), through libpq (COPY FROM
// STDIN) and through SQLite3's own C API (a 1-row INSERT prepared once). Shapes that this
// build cannot make (without libpq or libsqlite3) are left out of LimitShapes.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "db/event_row.h"

class CEventStore;

namespace bench {

// Transaction sizes in turn, around 1,000 rows as grouped commits give them: full groups
// of 100 and rests of every kind.
inline constexpr std::size_t kBatchSizes[] = {1000, 937, 1000, 613, 1000, 1051};

// Stores batches of rows, each in one transaction of its own.
class BatchStore {
public:
    virtual ~BatchStore() = default;
    // The count rows from rows in one transaction; false when it failed.
    virtual bool Store(const EventRow* rows, std::size_t count) = 0;
};

// The rows in transactions of sizes, in turn; false when one failed.
bool InBatches(const std::vector<EventRow>& rows,
               const std::function<bool(const EventRow*, std::size_t)>& store,
               std::span<const std::size_t> sizes = kBatchSizes);

// A multi-row INSERT of rowsPerStatement rows prepared once on the store's connection,
// executed for every full group of a batch; the rest of a batch in single rows of a
// second prepared statement.
std::unique_ptr<BatchStore> NewBareMultiRowInsert(CEventStore& store, std::size_t rowsPerStatement);

// The names that the results give the limit shapes.
inline constexpr const char kOdbcOneRowName[] = "bare 1-row prepared";
inline constexpr const char kOdbcGroupRowsName[] = "bare 100-row multi-row INSERT";
inline constexpr const char kNativeSqliteName[] = "native 1-row prepared (libsqlite3)";
inline constexpr const char kOdbcThousandRowsName[] = "bare 1000-row INSERT";
inline constexpr const char kLibpqCopyName[] = "bare COPY (libpq)";

// What a limit shape is to the best the program could do on its database.
enum class LimitKind {
    Odbc,     // a shape through the ODBC driver that the program uses
    Physical, // the database's own client library: the physical limit
};

// A limit shape, made on a database opened through the event store (tables made) and the
// name of its data source; its transactions have the sizes of batchSizes in turn.
struct LimitShape {
    std::string id;   // a name without spaces, for benchmark names
    std::string name; // as the results print it
    LimitKind kind;
    std::vector<std::size_t> batchSizes;
    std::function<std::unique_ptr<BatchStore>(CEventStore& store, const std::string& source)> make;
};

// The limit shapes of SQLite3 or PostgreSQL that this build can make. The first call for
// SQLite3 without libsqlite3 (for PostgreSQL without libpq) prints one line about the shape
// left out.
std::vector<LimitShape> LimitShapes(bool postgreSql);

} // namespace bench
