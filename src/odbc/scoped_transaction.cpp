/*
 * Keeps a connection in manual-commit mode for one scope and rolls back what was not committed.
 */
#include "odbc/scoped_transaction.h"

CScopedTransaction::CScopedTransaction(COdbcConnection& connection) : connection(connection) {
    begun = connection.SetAutoCommit(false) != 0;
    if (!begun) {
        NoteFailure();
    }
}

CScopedTransaction::~CScopedTransaction() {
    if (!begun) {
        return;
    }
    // The rollback must come first: switching autocommit on would commit the open transaction. A
    // failed Commit leaves ended false and arrives here too.
    if (!ended && connection.IsConnected()) {
        connection.EndTransaction(false);
    }
    if (connection.IsConnected()) {
        connection.SetAutoCommit(true);
    }
}

bool CScopedTransaction::Commit() {
    if (!begun || ended) {
        return false;
    }
    if (connection.EndTransaction(true)) {
        ended = true;
        return true;
    }
    NoteFailure();
    return false;
}

void CScopedTransaction::NoteFailure() {
    failedSqlState = connection.LastSqlState();
    failedDiagnostics = connection.GetDiagnostics(SQL_HANDLE_DBC);
}
