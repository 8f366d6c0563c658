// Event rows into PostgreSQL through COPY FROM STDIN on a libpq connection of its own,
// the fastest way the server takes rows: psqlODBC is built on libpq, so the data source's
// parameters (db/pg_connect_parameters.h) reach the same server as the ODBC connection.
// One call stores a batch in one transaction, together with the recording's journal
// position when it is given; the rows are those that the ODBC INSERT stores
// (db/pg_copy_text.h). A call that has not finished within the statement bound is
// cancelled and its connection dropped. A build without libpq has only a stand-in whose
// every connect fails with "not available", so callers keep to ODBC.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/recording_progress.h"
#include "odbc/statement_watchdog.h"

struct EventRow;
struct pg_conn;
struct pg_cancel;

namespace db {

// How one store ended.
struct PgCopyResult {
    // The rows (and the position) are committed.
    bool stored = false;
    // SQLSTATE of the failure: the server's, "08006" for a connection that broke without
    // one, "57014" when the statement bound ran out; empty after a success.
    std::string sqlState;
    // The server's or libpq's message.
    std::string message;
    // The connection is gone (lost, or dropped at the bound): whether a commit reached
    // the database is then to be read back, and Connect comes next.
    bool connectionLost = false;
    // The statement bound ran out.
    bool timedOut = false;
    // The row (counted from 0) that the server refused, when it names one.
    std::optional<std::size_t> refusedRow;
};

class CPgCopyWriter {
public:
    CPgCopyWriter();
    ~CPgCopyWriter();
    CPgCopyWriter(const CPgCopyWriter&) = delete;
    CPgCopyWriter& operator=(const CPgCopyWriter&) = delete;

    // Whether this build has libpq.
    static bool IsAvailable();

    // Connects to the data source's server with its parameters from odbc.ini; a user
    // name (and its password) replaces the data source's when not empty. Closes the
    // connection held before. false, with ConnectError() saying why, when it failed.
    bool Connect(const std::string& dataSourceName, const std::string& userName = {},
                 const std::string& password = {});
    bool IsConnected() const { return connection != nullptr; }
    void Close();
    // libpq's message of the last failed connect ("not available" without libpq).
    const std::string& ConnectError() const { return connectError; }

    // How long one store may take before it is cancelled and the connection dropped;
    // zero bounds nothing. Default kStatementBound (odbc/bounded_waits.h).
    void SetStatementBound(std::chrono::milliseconds bound) { statementBound = bound; }
    // The table the rows go into (default "Events").
    void SetEventsTable(std::string table) { eventsTable = std::move(table); }

    // BEGIN; the recording's progress row (key progressKey) set to position; the rows by
    // COPY; COMMIT: all of it or nothing. A key without a progress row stores nothing
    // (SQLSTATE "02000"), so that no row is committed without its position.
    PgCopyResult StoreRowsAndProgress(const std::vector<EventRow>& rows,
                                      const std::string& progressKey,
                                      const JournalProgress& position);
    // The rows alone, in one transaction.
    PgCopyResult StoreRows(const EventRow* rows, std::size_t count);

private:
    // Runs the statements of queryText, sending the rows as the data of its COPY;
    // positionWritten: the text's first statement after BEGIN is the position's UPDATE,
    // which has to have found its row.
    PgCopyResult Run(const std::string& queryText, const EventRow* rows, std::size_t count,
                     bool positionWritten);
    // Ends a store that failed: rolls back what the server still holds open, or drops a
    // connection that broke or ran out of time.
    void Finish(PgCopyResult& result, bool timedOut);
    void Drop();
    // The statement bound around one call of libpq.
    void Arm();
    // true when the bound ran out (the socket is shut down then).
    bool Disarm();
    // A statement without rows under the bound; true when the server did it. A bound that
    // ran out drops the connection.
    bool ExecuteBounded(const std::string& statement);

    pg_conn* connection = nullptr;
    // The cancel request of connection's server process.
    pg_cancel* cancel = nullptr;
    std::string connectError;
    std::string eventsTable = "Events";
    std::chrono::milliseconds statementBound;
    CStatementWatchdog watchdog;
    // The COPY data of a store, kept for its capacity.
    std::string data;
};

} // namespace db
