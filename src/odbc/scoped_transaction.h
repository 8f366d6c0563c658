// CScopedTransaction: one transaction on a connection for the life of the object. It
// switches autocommit off at the start; Commit ends it, and whatever leaves the scope
// without a commit is rolled back. Autocommit comes back either way. The recording's
// writer, the import and the registration store their rows through it.
#pragma once

#include <string>

#include "odbc/odbc_connection.h"

class CScopedTransaction {
public:
    explicit CScopedTransaction(COdbcConnection& connection);
    ~CScopedTransaction();
    CScopedTransaction(const CScopedTransaction&) = delete;
    CScopedTransaction& operator=(const CScopedTransaction&) = delete;

    // Whether the transaction could be begun (autocommit switched off).
    bool Begun() const { return begun; }
    // Commits; true when the database has the transaction. After a failed commit the
    // transaction is rolled back at the end of the scope.
    bool Commit();
    // The SQLSTATE and diagnostics of the failed begin or commit.
    const std::string& FailedSqlState() const { return failedSqlState; }
    const std::string& FailedDiagnostics() const { return failedDiagnostics; }

private:
    void NoteFailure();

    COdbcConnection& connection;
    bool begun = false;
    bool ended = false;
    std::string failedSqlState;
    std::string failedDiagnostics;
};
