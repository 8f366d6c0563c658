// The program's only gateway to a database: one ODBC environment for the object's life,
// at most one connection with one statement at a time. Every ODBC failure is reported in
// ReportError, which shows the ODBC error dialog; callers only test the 1/0 results.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "odbc/connection_socket.h"
#include "odbc/statement_watchdog.h"

class COdbcConnection {
public:
    // One column value of the current row.
    struct CachedColumn {
        int column;
        std::string text;
    };

    COdbcConnection();
    virtual ~COdbcConnection();
    COdbcConnection(const COdbcConnection&) = delete;
    COdbcConnection& operator=(const COdbcConnection&) = delete;

    void SetUserName(const std::string& name) { userName = name; }
    void SetPassword(const std::string& text) { password = text; }

    // Bounds the statement, fetch and transaction calls on the connections made after it:
    // a call that has not returned after bound is interrupted from another thread (the
    // socket of a psqlODBC connection shut down, elsewhere SQLCancel on the statement) and
    // fails with SQLSTATE HYT00; the connection is then to be dropped and made again.
    // Zero, the default, bounds nothing (a statistics query may rightly run long).
    void SetStatementBound(std::chrono::milliseconds bound) { statementBound = bound; }

    // SQLConnect with the stored user name and password (neither when the name is empty).
    // A data source of psqlODBC is reached through SQLDriverConnect instead, with its waits
    // bounded (odbc/bounded_waits.h).
    int Connect(const std::string& dataSourceName);
    // SQLDriverConnect with the connection string; never prompts. Bounds the waits of a
    // psqlODBC connection.
    int DriverConnect(const std::string& connectionString);
    void Close();
    int IsConnected() const { return connection != SQL_NULL_HDBC ? 1 : 0; }

    // SQLExecDirect of the complete statement text.
    int Execute(const std::string& text);
    // The same with the ? markers of text bound, in order, to parameters (character
    // data): values that come from users or files travel this way, never as SQL text.
    int Execute(const std::string& text, const std::vector<std::string>& parameters);
    // Prepared statements are kept in a few numbered slots, each a statement handle of its
    // own that lives until the next connect or Close.
    static constexpr int kPreparedSlots = 4;
    // Prepares text once in slot; the caller binds its parameters to that handle. 1 on
    // success. On a connection with bounded waits the statement gets the query timeout of
    // the event inserts, the only prepared statements.
    int Prepare(const std::string& text, int slot = 0);
    int IsPrepared(int slot = 0) const { return prepared[slot] != SQL_NULL_HSTMT ? 1 : 0; }
    SQLHSTMT GetPreparedHandle(int slot = 0) const { return prepared[slot]; }
    // SQLExecute of the statement of slot with the values bound now; failures are reported
    // from that statement's diagnostics.
    int ExecutePrepared(int slot = 0);
    void FreePrepared(int slot);
    // Counts the successful connects: tells one connection from the next.
    unsigned ConnectSerial() const { return connectSerial; }
    // All diagnostic messages of the statement of slot, joined with "\r\n".
    std::string GetPreparedDiagnostics(int slot = 0);
    // Result set of all tables of type "TABLE"; the table name is column 3.
    int ListTables();
    // Result set of SQLGetTypeInfo for all types; the type name is column 1.
    int ListTypes();
    // 1 = a row is current; 0 = no further row (never reported) or failure.
    int Fetch();
    // Text of the column (1-based) in the current row, without trailing white space;
    // empty for NULL and on failure, which is not reported.
    std::string GetColumnText(int column);
    SQLHSTMT GetStatementHandle() const { return statement; }
    SQLHDBC GetConnectionHandle() const { return connection; }

    // Shows the diagnostics of the handle (SQL_HANDLE_ENV, _DBC or _STMT) in the error
    // dialog; "Abbrechen" sets userCancelled.
    void ReportError(int handleType);
    // All diagnostic messages of the handle, joined with "\r\n".
    std::string GetDiagnostics(int handleType);
    // SQLSTATE of the first diagnostic record of the last failed connect, statement or
    // transaction call (also while errors are suppressed); empty after a success.
    const std::string& LastSqlState() const { return lastSqlState; }
    // The driver's native error code of that same record (SQLite3: its result code);
    // meaningful while LastSqlState() is not empty.
    int LastNativeError() const { return lastNativeError; }
    // All diagnostic messages of the last failed connect, also while errors are
    // suppressed (the database's reason for a quiet attempt); empty after a success.
    const std::string& LastConnectDiagnostics() const { return lastConnectDiagnostics; }

    // Switches the connection's autocommit mode; 1 on success. Failures are reported.
    int SetAutoCommit(bool on);
    // Whether the connection commits every statement by itself (the state after a connect).
    bool IsAutoCommit() const { return autoCommit; }
    // SQLEndTran on the connection: commit (true) or roll back; 1 on success.
    int EndTransaction(bool commit);

    // Set when the user ended an error dialog with "Abbrechen"; cleared by every connect.
    int userCancelled = 0;
    // While non-zero, ReportError does nothing at all.
    int suppressErrors = 0;

private:
    // Shared frame of Connect and DriverConnect; connectCall runs the connect itself.
    template <typename ConnectCall> int ConnectWith(ConnectCall connectCall);
    int DriverConnectWith(const std::string& connectionString, bool bounded);
    template <typename StatementCall> int RunStatement(StatementCall call);
    // Runs call under the statement bound; handle is the statement it runs on, if any.
    template <typename Call> SQLRETURN Bounded(SQLHSTMT handle, Call call);
    // On the watchdog's thread: ends the call that waits on handle.
    void Interrupt(SQLHSTMT handle);
    void ResetStatement();
    // SQLDisconnect, after rolling back whatever transaction the driver holds open.
    bool Disconnect();
    void ClearColumnCache() { columnCache.clear(); }
    SQLHANDLE HandleOf(int handleType) const;
    void NoteSqlState(SQLSMALLINT type, SQLHANDLE handle);
    std::string DiagnosticsOf(SQLSMALLINT type, SQLHANDLE handle);
    void ReportErrorOf(SQLSMALLINT type, SQLHANDLE handle);

    SQLHENV environment = SQL_NULL_HENV;
    SQLHDBC connection = SQL_NULL_HDBC;
    SQLHSTMT statement = SQL_NULL_HSTMT;
    SQLHSTMT prepared[kPreparedSlots] = {};
    std::string statementText;
    std::string preparedText[kPreparedSlots];
    std::vector<CachedColumn> columnCache;
    std::string password;
    std::string userName;
    std::string lastSqlState;
    int lastNativeError = 0;
    std::string lastConnectDiagnostics;
    unsigned connectSerial = 0;
    // Query timeout of the prepared statements; 0 = none.
    int insertTimeoutSeconds = 0;
    std::chrono::milliseconds statementBound{0};
    db::CStatementWatchdog watchdog;
    // The connection's socket, when the bound applies and the connect found it.
    std::optional<db::ConnectionSocket> socket;
    // The last bounded call was interrupted: its failure reads as a timeout.
    bool timedOut = false;
    bool autoCommit = true;
};
