/*
 * Stores event rows in bare form through ODBC, libpq and SQLite3's C API, as yardsticks for the
 * program's own writers. LimitShapes hands out descriptions whose make functions build a
 * BatchStore on an opened database; the caller then feeds it rows, for instance through InBatches.
 * The ODBC shapes borrow the event store's connection, so that store must outlive them, while the
 * other two open a connection of their own to the same database. A shape whose set-up failed is
 * still built, and tells so by returning false from Store.
 */
#include "limit_shapes.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_databases.h"
#include "db/event_insert_rows.h"
#include "db/pg_connect_parameters.h"
#include "db/pg_copy_text.h"

#ifdef VELTRANA_HAVE_LIBPQ
#include <libpq-fe.h>
#endif
#ifdef VELTRANA_HAVE_SQLITE3
#include <sqlite3.h>
#endif

namespace bench {

namespace {

// Rows per statement of the bare multi-row INSERTs, and the PostgreSQL shape's
// transactions of whole statements: the limit of the multi-row shape there.
constexpr std::size_t kSqliteGroupRows = CEventStore::kGroupRows;
constexpr std::size_t kPostgreSqlGroupRows = 1000;

// Keeps two statements prepared and bound for its whole life, one for full groups and one for
// single rows. With groups of 100, a batch of 937 rows executes the first 9 times and the second
// 37 times. With one row per statement the group loop takes the whole batch and the second
// statement stays idle.
class BareMultiRowInsert : public BatchStore {
public:
    BareMultiRowInsert(COdbcConnection& connection, std::size_t rowsPerStatement)
        : connection(connection), group(rowsPerStatement), one(1) {
        SQLAllocHandle(SQL_HANDLE_STMT, connection.GetConnectionHandle(), &groupStatement);
        SQLAllocHandle(SQL_HANDLE_STMT, connection.GetConnectionHandle(), &oneStatement);
        // Both must succeed; otherwise ready stays false and Store refuses a batch before it
        // touches the commit mode.
        ready = Prepare(groupStatement, group, rowsPerStatement) && Prepare(oneStatement, one, 1);
    }
    ~BareMultiRowInsert() override {
        // Runs before the members group and one are destroyed, whose buffers are bound to these
        // statements; the borrowed connection must still exist here.
        SQLFreeHandle(SQL_HANDLE_STMT, groupStatement);
        SQLFreeHandle(SQL_HANDLE_STMT, oneStatement);
    }
    BareMultiRowInsert(const BareMultiRowInsert&) = delete;
    BareMultiRowInsert& operator=(const BareMultiRowInsert&) = delete;

    bool Store(const EventRow* rows, std::size_t count) override {
        if (!ready || !connection.SetAutoCommit(false)) {
            return false;
        }
        bool ok = true;
        std::size_t done = 0;
        // done never passes count, so the unsigned difference cannot wrap.
        for (; ok && count - done >= group.Capacity(); done += group.Capacity()) {
            // The statement reads its values from the buffers bound in Prepare, so refilling them
            // is enough and no new bind is needed per execution.
            group.Clear();
            for (std::size_t i = 0; i < group.Capacity(); ++i) {
                group.Add(rows[done + i]);
            }
            ok = SQL_SUCCEEDED(SQLExecute(groupStatement));
        }
        for (; ok && done < count; ++done) {
            one.Clear();
            one.Add(rows[done]);
            ok = SQL_SUCCEEDED(SQLExecute(oneStatement));
        }
        // The call stands before "&& ok" so that the transaction is ended after a failed statement
        // too. The same order in the return puts the shared connection back into autocommit
        // whatever happened.
        ok = connection.EndTransaction(ok) && ok;
        return connection.SetAutoCommit(true) && ok;
    }

private:
    static bool Prepare(SQLHSTMT statement, CEventInsertRows& values, std::size_t rows) {
        std::string text = CEventInsertRows::InsertText("Events", rows);
        return SQL_SUCCEEDED(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(text.data()),
                                        static_cast<SQLINTEGER>(text.size()))) &&
               SQL_SUCCEEDED(values.Bind(statement, rows));
    }

    COdbcConnection& connection;
    CEventInsertRows group;
    CEventInsertRows one;
    SQLHSTMT groupStatement = SQL_NULL_HSTMT;
    SQLHSTMT oneStatement = SQL_NULL_HSTMT;
    bool ready = false;
};

#ifdef VELTRANA_HAVE_LIBPQ
// COPY FROM STDIN through libpq alone, a transaction per batch.
class BareCopy : public BatchStore {
public:
    explicit BareCopy(const std::string& dataSource) {
        std::vector<const char*> keywords, values;
        const db::PgConnectParameters parameters = db::PgParametersOfDataSource(dataSource);
        for (const auto& [keyword, value] : parameters) {
            // These pointers reach into parameters, which therefore has to live until the connect
            // call has returned.
            keywords.push_back(keyword.c_str());
            values.push_back(value.c_str());
        }
        // libpq finds the end of both arrays by a null entry.
        keywords.push_back(nullptr);
        values.push_back(nullptr);
        // A failed connection is not noticed here but in Store, where PQexec then yields no COPY
        // state and the batch counts as failed.
        connection = PQconnectdbParams(keywords.data(), values.data(), 0);
    }
    ~BareCopy() override { PQfinish(connection); }
    BareCopy(const BareCopy&) = delete;
    BareCopy& operator=(const BareCopy&) = delete;

    bool Store(const EventRow* rows, std::size_t count) override {
        data.clear();
        for (std::size_t i = 0; i < count; ++i) {
            db::AppendCopyLine(data, rows[i]);
        }
        // The good status is PGRES_COPY_IN because PQexec returns once the server waits for data.
        // The explicit BEGIN keeps the transaction open beyond the COPY, until the COMMIT below.
        PGresult* copying = PQexec(connection, "BEGIN; COPY Events (TagID, Recorded, Direction, "
                                               "Filterset, DeviceID) FROM STDIN");
        bool ok = PQresultStatus(copying) == PGRES_COPY_IN;
        PQclear(copying);
        // The length is an int in libpq, so the text of one batch has to stay below 2 GiB.
        ok = ok && PQputCopyData(connection, data.data(), static_cast<int>(data.size())) == 1 &&
             PQputCopyEnd(connection, nullptr) == 1;
        // The server's verdict on the rows, such as a refused value, arrives only after the end of
        // the data. Unread, it would be discarded by the next PQexec.
        while (PGresult* result = PQgetResult(connection)) {
            ok = ok && PQresultStatus(result) == PGRES_COMMAND_OK;
            PQclear(result);
        }
        PGresult* committed = PQexec(connection, "COMMIT");
        // PostgreSQL answers COMMIT in an aborted transaction with a rollback that still reports
        // PGRES_COMMAND_OK, so the earlier ok has to be kept.
        ok = ok && PQresultStatus(committed) == PGRES_COMMAND_OK;
        PQclear(committed);
        return ok;
    }

private:
    PGconn* connection = nullptr;
    std::string data;
};
#endif

#ifdef VELTRANA_HAVE_SQLITE3
// The database's file through SQLite3's C API: one 1-row INSERT prepared once, its values
// bound and the statement stepped and reset per row, a transaction per batch. The
// connection syncs as the ODBC driver's does on the same file (the driver sets its own
// level, not SQLite3's default), so that both write with the same durability.
class NativeSqliteInsert : public BatchStore {
public:
    NativeSqliteInsert(const std::string& file, const std::string& synchronous) {
        // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new, empty database.
        if (sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            return;
        }
        sqlite3_busy_timeout(database, kBusyTimeoutMs);
        const std::string text = CEventInsertRows::InsertText("Events", 1);
        ready = Run("PRAGMA synchronous = " + synchronous) &&
                sqlite3_prepare_v3(database, text.c_str(), static_cast<int>(text.size()),
                                   SQLITE_PREPARE_PERSISTENT, &insert, nullptr) == SQLITE_OK;
    }
    ~NativeSqliteInsert() override {
        // The statement goes first: sqlite3_close refuses a connection that still has unfinalized
        // statements. Both calls accept null, as left by a failed set-up.
        sqlite3_finalize(insert);
        sqlite3_close(database);
    }
    NativeSqliteInsert(const NativeSqliteInsert&) = delete;
    NativeSqliteInsert& operator=(const NativeSqliteInsert&) = delete;

    bool Store(const EventRow* rows, std::size_t count) override {
        if (!ready || !Run("BEGIN")) {
            return false;
        }
        bool ok = true;
        for (std::size_t i = 0; ok && i < count; ++i) {
            const EventRow& row = rows[i];
            // SQLITE_STATIC makes SQLite3 use the row's memory without copying, which holds
            // because the row outlives the step. Length -1 reads up to the terminating null;
            // direction is a single character without one, hence its length of 1.
            ok = sqlite3_bind_text(insert, 1, row.tagId, -1, SQLITE_STATIC) == SQLITE_OK &&
                 sqlite3_bind_text(insert, 2, row.recorded, -1, SQLITE_STATIC) == SQLITE_OK &&
                 sqlite3_bind_text(insert, 3, &row.direction, 1, SQLITE_STATIC) == SQLITE_OK &&
                 sqlite3_bind_int(insert, 4, row.filterSet) == SQLITE_OK &&
                 sqlite3_bind_int(insert, 5, row.deviceId) == SQLITE_OK &&
                 sqlite3_step(insert) == SQLITE_DONE;
            // Needed after a failed step as well: a statement that has been stepped takes no new
            // bindings until it is reset.
            sqlite3_reset(insert);
        }
        return Run(ok ? "COMMIT" : "ROLLBACK") && ok;
    }

private:
    // Long enough for another connection's transaction on the file to end.
    static constexpr int kBusyTimeoutMs = 10000;

    // Executes text that returns no rows of interest, and prints SQLite3's message on failure. The
    // message is allocated by SQLite3 and may be null, which sqlite3_free accepts.
    bool Run(const std::string& text) {
        char* error = nullptr;
        const bool ok = sqlite3_exec(database, text.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
        if (!ok) {
            std::fprintf(stderr, "SQLite3: %s: %s\n", text.c_str(), error ? error : "failed");
        }
        sqlite3_free(error);
        return ok;
    }

    sqlite3* database = nullptr;
    sqlite3_stmt* insert = nullptr;
    bool ready = false;
};

// The synchronous level of the ODBC driver's connection to the store's database, as a
// number ("1" is NORMAL); SQLite3's own default when it cannot be read.
std::string SynchronousOf(CEventStore& store) {
    COdbcConnection& connection = store.Connection();
    std::string level = "FULL";
    if (connection.Execute("PRAGMA synchronous") && connection.Fetch()) {
        level = connection.GetColumnText(1);
    }
    SQLFreeStmt(connection.GetStatementHandle(), SQL_CLOSE);
    return level;
}
#endif

// One line for a shape that this build leaves out, the first time it is left out (unused
// in a build with every library).
[[maybe_unused]] void NoteLeftOut(bool& noted, const char* line) {
    // The flag belongs to the caller, which keeps it static so that later calls stay silent.
    if (!noted) {
        noted = true;
        std::printf("%s\n", line);
    }
}

} // namespace

// Stops at the first failed batch; the batches before it stay stored. No rows means success
// without a call of store. The sizes must not be empty, and a size of 0 would make no progress in
// its turn.
bool InBatches(const std::vector<EventRow>& rows,
               const std::function<bool(const EventRow*, std::size_t)>& store,
               std::span<const std::size_t> sizes) {
    std::size_t done = 0;
    for (std::size_t turn = 0; done < rows.size(); ++turn) {
        // The last batch is cut to what is left: 2,500 rows with the default sizes go as 1000, 937
        // and 563.
        const std::size_t count = std::min(sizes[turn % sizes.size()], rows.size() - done);
        if (!store(rows.data() + done, count)) {
            return false;
        }
        done += count;
    }
    return true;
}

std::unique_ptr<BatchStore> NewBareMultiRowInsert(CEventStore& store,
                                                  std::size_t rowsPerStatement) {
    return std::make_unique<BareMultiRowInsert>(store.Connection(), rowsPerStatement);
}

std::vector<LimitShape> LimitShapes(bool postgreSql) {
    const std::vector<std::size_t> batches(std::begin(kBatchSizes), std::end(kBatchSizes));
    std::vector<LimitShape> shapes;
    if (postgreSql) {
        // Its only batch size equals the group size, so each full batch is exactly one INSERT;
        // just a shorter last batch falls back to single rows.
        shapes.push_back({"Odbc1000RowInsert",
                          kOdbcThousandRowsName,
                          LimitKind::Odbc,
                          {kPostgreSqlGroupRows},
                          [](CEventStore& store, const std::string&) {
                              return NewBareMultiRowInsert(store, kPostgreSqlGroupRows);
                          }});
#ifdef VELTRANA_HAVE_LIBPQ
        shapes.push_back({"LibpqCopy", kLibpqCopyName, LimitKind::Physical, batches,
                          [](CEventStore&, const std::string& source) {
                              return std::unique_ptr<BatchStore>(new BareCopy(source));
                          }});
#else
        static bool noted = false;
        NoteLeftOut(noted, "built without libpq: the bare COPY (libpq) shape is left out");
#endif
        return shapes;
    }
    shapes.push_back(
        {"Odbc1RowPrepared", kOdbcOneRowName, LimitKind::Odbc, batches,
         [](CEventStore& store, const std::string&) { return NewBareMultiRowInsert(store, 1); }});
    shapes.push_back({"Odbc100RowInsert", kOdbcGroupRowsName, LimitKind::Odbc, batches,
                      [](CEventStore& store, const std::string&) {
                          return NewBareMultiRowInsert(store, kSqliteGroupRows);
                      }});
#ifdef VELTRANA_HAVE_SQLITE3
    shapes.push_back({"NativeSqlite", kNativeSqliteName, LimitKind::Physical, batches,
                      [](CEventStore& store, const std::string& source) {
                          // The level is read from the driver's connection at the time the shape
                          // is made, then applied to the new native connection.
                          return std::unique_ptr<BatchStore>(
                              new NativeSqliteInsert(SqliteFileOf(source), SynchronousOf(store)));
                      }});
#else
    static bool noted = false;
    NoteLeftOut(noted, "built without libsqlite3: the native SQLite3 shape is left out");
#endif
    return shapes;
}

} // namespace bench
