/*
 * Opens an ODBC connection, runs statements on it and reports failures as a 0 result, an SQLSTATE
 * and a message dialog. Connect and DriverConnect both end in ConnectWith, which closes the old
 * connection and allocates the one working statement. Execute, ListTables and ListTypes share
 * RunStatement, and Fetch and GetColumnText read the result it leaves open. Prepared slots have
 * handles of their own, so running one leaves that result alone. Statement, fetch and transaction
 * calls run inside Bounded, where a watchdog thread can cut them off; NoteSqlState then records
 * the failure as a timeout.
 */
#include "odbc/odbc_connection.h"

#include <cstring>
#include <utility>

#include "odbc/bounded_waits.h"
#include "odbc/odbc_error_report.h"
#include "odbc/private_database_file.h"
#include "platform/message_box.h"

namespace {

constexpr SQLSMALLINT kColumnNameBytes = 256;
// The most that is read of one column value: 8191 bytes of text plus the terminator, or 8192 raw
// bytes.
constexpr SQLLEN kColumnTextBytes = 8192;
constexpr SQLSMALLINT kDiagnosticBytes = 512;
// The completed connection string is thrown away, so it may be cut off here: the driver then
// returns SQL_SUCCESS_WITH_INFO, which still counts as connected.
constexpr SQLSMALLINT kCompletedConnectionBytes = 1024;
// ODBC's "Timeout expired".
constexpr const char* kTimeoutState = "HYT00";

SQLCHAR* Text(std::string& text) {
    return reinterpret_cast<SQLCHAR*>(text.data());
}

// ODBC declares its input strings without const although the driver only reads them, so the cast
// lets literals through.
SQLCHAR* Text(const char* text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text));
}

// Cuts after the last character that is not white space: "ab \r\n" has it at 1 and is erased from
// 2. A text of nothing but white space becomes empty.
void TrimTrailingWhiteSpace(std::string& text) {
    const auto end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
}

} // namespace

// A failed allocation leaves the environment null, with no handle to read diagnostics from;
// ConnectWith then returns 0 on each attempt.
COdbcConnection::COdbcConnection() {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment))) {
        environment = SQL_NULL_HENV;
        return;
    }
    // The version has to be declared before a connection handle is allocated, or the driver
    // manager refuses the allocation.
    if (!SQL_SUCCEEDED(SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION,
                                     reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER))) {
        ReportError(SQL_HANDLE_ENV);
    }
}

COdbcConnection::~COdbcConnection() {
    // The connection handle must be gone before its environment can be freed.
    Close();
    if (environment != SQL_NULL_HENV) {
        SQLFreeHandle(SQL_HANDLE_ENV, environment);
    }
}

// Starts from a closed, cleared state, so a failed attempt never leaves the previous connection in
// use. Each failure path undoes what was allocated so far and leaves the handles null, which is
// what IsConnected and the other methods test.
template <typename ConnectCall> int COdbcConnection::ConnectWith(ConnectCall connectCall) {
    Close();
    userCancelled = 0;
    lastSqlState.clear();
    lastConnectDiagnostics.clear();
    if (environment == SQL_NULL_HENV ||
        !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection))) {
        connection = SQL_NULL_HDBC;
        lastConnectDiagnostics = DiagnosticsOf(SQL_HANDLE_ENV, environment);
        ReportError(SQL_HANDLE_ENV);
        return 0;
    }
    SQLSetConnectAttr(connection, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(5),
                      SQL_IS_UINTEGER);
    // The socket is looked for only where a bound applies: the look goes through every
    // descriptor of the process.
    const bool bounded = statementBound.count() > 0;
    const auto socketsBefore =
        bounded ? db::OpenStreamSockets() : decltype(db::OpenStreamSockets()){};
    if (!SQL_SUCCEEDED(connectCall())) {
        // The diagnostics belong to the connection handle, so they are copied and reported before
        // it is freed.
        lastConnectDiagnostics = DiagnosticsOf(SQL_HANDLE_DBC, connection);
        ReportError(SQL_HANDLE_DBC);
        SQLFreeHandle(SQL_HANDLE_DBC, connection);
        connection = SQL_NULL_HDBC;
        return 0;
    }
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement))) {
        statement = SQL_NULL_HSTMT;
        ReportError(SQL_HANDLE_DBC);
        // The connect itself succeeded here, so it must be disconnected before the handle can be
        // freed.
        SQLDisconnect(connection);
        SQLFreeHandle(SQL_HANDLE_DBC, connection);
        connection = SQL_NULL_HDBC;
        return 0;
    }
    ++connectSerial;
    // A new ODBC connection starts in autocommit mode, whatever the previous one was set to.
    autoCommit = true;
    if (bounded) {
        socket = db::NewStreamSocket(socketsBefore);
    }
    return 1;
}

int COdbcConnection::Connect(const std::string& dataSourceName) {
    db::CreatePrivateDatabaseFile(dataSourceName);
    // psqlODBC takes the libpq options that bound its waits from a connection string only.
    if (const auto bounded = db::BoundedLoginString(dataSourceName, userName, password)) {
        return DriverConnectWith(*bounded, true);
    }
    // This path has no bounded waits, so a timeout left from an earlier bounded connection must
    // not reach Prepare.
    insertTimeoutSeconds = 0;
    std::string name = dataSourceName;
    return ConnectWith([&] {
        if (userName.empty()) {
            return SQLConnect(connection, Text(name), SQL_NTS, nullptr, 0, nullptr, 0);
        }
        return SQLConnect(connection, Text(name), SQL_NTS, Text(userName), SQL_NTS, Text(password),
                          SQL_NTS);
    });
}

int COdbcConnection::DriverConnect(const std::string& connectionString) {
    db::CreatePrivateDatabaseFile(db::PlainDataSourceName(connectionString));
    const auto bounded = db::BoundedConnectionString(connectionString);
    return DriverConnectWith(bounded.value_or(connectionString), bounded.has_value());
}

// Keeps its own copy of the string, as ODBC wants a writable pointer. The insert timeout is set
// even if the connect then fails; the next connect sets it anew.
int COdbcConnection::DriverConnectWith(const std::string& connectionString, bool bounded) {
    std::string input = connectionString;
    insertTimeoutSeconds = bounded ? db::kInsertTimeoutSeconds : 0;
    const int connected = ConnectWith([&] {
        SQLCHAR completed[kCompletedConnectionBytes];
        SQLSMALLINT completedLength = 0;
        return SQLDriverConnect(connection, nullptr, Text(input), SQL_NTS, completed,
                                kCompletedConnectionBytes, &completedLength, SQL_DRIVER_NOPROMPT);
    });
    if (connected && bounded && socket) {
        // Servers before PostgreSQL 14 do not know the setting; they go without it.
        const int was = std::exchange(suppressErrors, 1);
        // Needs the statement that ConnectWith has just allocated, and runs under the statement
        // bound like any other Execute.
        Execute("SET client_connection_check_interval = " +
                std::to_string(db::kClientCheckIntervalMs));
        suppressErrors = was;
        // A refused setting must not make a successful connect look failed to a caller that reads
        // LastSqlState.
        lastSqlState.clear();
    }
    return connected;
}

// Works from the inside out: statements, then the connection. SQLDisconnect drops the statements
// still allocated on the connection, so freeing them afterwards would use dead handles. May be
// called repeatedly, since each handle is set to null once freed.
void COdbcConnection::Close() {
    socket.reset();
    for (int slot = 0; slot < kPreparedSlots; ++slot) {
        FreePrepared(slot);
    }
    if (statement != SQL_NULL_HSTMT) {
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        statement = SQL_NULL_HSTMT;
    }
    if (connection != SQL_NULL_HDBC) {
        Disconnect();
        SQLFreeHandle(SQL_HANDLE_DBC, connection);
        connection = SQL_NULL_HDBC;
    }
}

// A driver refuses to disconnect in the middle of a transaction, and the handle can then
// not be freed either: the driver would keep its database open, with all its memory, for
// the rest of the run. What was not committed is given up anyway, so it is rolled back.
// The SQLite3 driver still counts a transaction as open that the database rolled back by
// itself (a store that failed on a full disk); its rollback then fails, or does nothing
// once autocommit is on again, without clearing that: a transaction begun by hand in
// manual-commit mode gives the rollback something to end.
bool COdbcConnection::Disconnect() {
    // The common case: no transaction is open and the first try succeeds. Each later step runs
    // only after another refusal.
    if (SQL_SUCCEEDED(SQLDisconnect(connection))) {
        return true;
    }
    SQLEndTran(SQL_HANDLE_DBC, connection, SQL_ROLLBACK);
    if (SQL_SUCCEEDED(SQLDisconnect(connection))) {
        return true;
    }
    // With autocommit on, the rollback below could do nothing, so manual mode is set before the
    // BEGIN.
    SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT,
                      reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
    SQLHSTMT begin = SQL_NULL_HSTMT;
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &begin))) {
        SQLExecDirect(begin, Text("BEGIN"), SQL_NTS);
        SQLFreeHandle(SQL_HANDLE_STMT, begin);
    }
    SQLEndTran(SQL_HANDLE_DBC, connection, SQL_ROLLBACK);
    return SQL_SUCCEEDED(SQLDisconnect(connection));
}

// Freeing and reallocating the handle discards any open cursor and bound parameter.
void COdbcConnection::ResetStatement() {
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    // The cached texts belong to the result set that was just discarded.
    ClearColumnCache();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement))) {
        statement = SQL_NULL_HSTMT;
    }
}

int COdbcConnection::Execute(const std::string& text) {
    return Execute(text, {});
}

// Runs call on the caller's thread while the watchdog counts down. Disarm tells whether the
// interrupt was fired, and timedOut keeps that for NoteSqlState, so a failure has to be reported
// before the next bounded call resets it. With a bound of zero the call runs directly and timedOut
// stays false.
template <typename Call> SQLRETURN COdbcConnection::Bounded(SQLHSTMT handle, Call call) {
    timedOut = false;
    if (statementBound.count() <= 0) {
        return call();
    }
    // The handle is captured by value, so the other thread does not read the statement members.
    watchdog.Arm(statementBound, [this, handle] { Interrupt(handle); });
    const SQLRETURN result = call();
    timedOut = watchdog.Disarm();
    return result;
}

// A psqlODBC cancel sends its request over a new connection and waits for the server's
// answer, which a frozen server never gives; a socket shut down ends the wait at once.
void COdbcConnection::Interrupt(SQLHSTMT handle) {
    // Only Close and ConnectWith change socket, and neither runs inside a bounded call.
    if (socket && db::ShutDown(*socket)) {
        return;
    }
    if (handle != SQL_NULL_HSTMT) {
        SQLCancel(handle);
    }
}

// Runs call on a fresh statement handle; its failure is reported from the statement.
template <typename StatementCall> int COdbcConnection::RunStatement(StatementCall call) {
    // Cleared first, so that a 0 with an empty SQLSTATE can mean that nothing was run.
    lastSqlState.clear();
    if (statement != SQL_NULL_HSTMT) {
        ResetStatement();
    }
    // Without a statement handle (closed, or lost by a failed reset) there is nothing to
    // run and no diagnostic record to show.
    if (statement == SQL_NULL_HSTMT) {
        return 0;
    }
    // The reset has replaced the handle, so call must read the statement member when it runs and
    // not use an earlier copy.
    if (SQL_SUCCEEDED(Bounded(statement, call))) {
        return 1;
    }
    ReportError(SQL_HANDLE_STMT);
    return 0;
}

// The driver keeps the addresses of the values and lengths until SQLExecDirect reads them. Both
// outlive the call: lengths gets its full size up front and never reallocates, and parameters
// belongs to the caller. The bindings dangle after the return, but the next RunStatement discards
// them with the handle.
int COdbcConnection::Execute(const std::string& text, const std::vector<std::string>& parameters) {
    statementText = text;
    std::vector<SQLLEN> lengths(parameters.size());
    return RunStatement([&] {
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            const std::string& value = parameters[i];
            lengths[i] = static_cast<SQLLEN>(value.size());
            // A column size of 0 is not valid for SQL_VARCHAR, so an empty value is declared with
            // size 1 and sent with length 0.
            const SQLULEN columnSize = value.empty() ? 1 : value.size();
            const SQLRETURN bound =
                SQLBindParameter(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT,
                                 SQL_C_CHAR, SQL_VARCHAR, columnSize, 0,
                                 const_cast<char*>(value.data()), lengths[i], &lengths[i]);
            if (!SQL_SUCCEEDED(bound)) {
                // Handed back as the result of the whole call, so RunStatement reports the failed
                // binding and the statement is not executed.
                return bound;
            }
        }
        return SQLExecDirect(statement, Text(statementText),
                             static_cast<SQLINTEGER>(statementText.size()));
    });
}

void COdbcConnection::FreePrepared(int slot) {
    if (prepared[slot] != SQL_NULL_HSTMT) {
        SQLFreeHandle(SQL_HANDLE_STMT, prepared[slot]);
        prepared[slot] = SQL_NULL_HSTMT;
    }
}

// Replaces whatever the slot held, so values bound to the old handle must be bound again. The slot
// is used as an array index unchecked and must be 0 to 3.
int COdbcConnection::Prepare(const std::string& text, int slot) {
    FreePrepared(slot);
    lastSqlState.clear();
    if (connection == SQL_NULL_HDBC) {
        return 0;
    }
    // A reference, so the allocation below fills the slot itself.
    SQLHSTMT& handle = prepared[slot];
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle))) {
        handle = SQL_NULL_HSTMT;
        ReportError(SQL_HANDLE_DBC);
        return 0;
    }
    preparedText[slot] = text;
    if (insertTimeoutSeconds > 0) {
        SQLSetStmtAttr(handle, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(insertTimeoutSeconds)),
                       SQL_IS_UINTEGER);
    }
    if (!SQL_SUCCEEDED(Bounded(handle, [&] {
            return SQLPrepare(handle, Text(preparedText[slot]),
                              static_cast<SQLINTEGER>(preparedText[slot].size()));
        }))) {
        // Reported before the slot is freed, because the diagnostics go with the handle.
        ReportErrorOf(SQL_HANDLE_STMT, handle);
        FreePrepared(slot);
        return 0;
    }
    return 1;
}

// Leaves the working statement and its open result untouched. An empty slot gives 0 without a
// dialog and with an empty SQLSTATE. A failed execution keeps the statement prepared, so its
// diagnostics can still be read.
int COdbcConnection::ExecutePrepared(int slot) {
    lastSqlState.clear();
    if (prepared[slot] == SQL_NULL_HSTMT) {
        return 0;
    }
    const SQLHSTMT handle = prepared[slot];
    if (SQL_SUCCEEDED(Bounded(handle, [handle] { return SQLExecute(handle); }))) {
        return 1;
    }
    ReportErrorOf(SQL_HANDLE_STMT, prepared[slot]);
    return 0;
}

std::string COdbcConnection::GetPreparedDiagnostics(int slot) {
    return DiagnosticsOf(SQL_HANDLE_STMT, prepared[slot]);
}

int COdbcConnection::ListTables() {
    return RunStatement([this] {
        // The null arguments leave catalog, schema and table name unrestricted; only the type
        // filters.
        return SQLTables(statement, nullptr, 0, nullptr, 0, nullptr, 0, Text("TABLE"), SQL_NTS);
    });
}

int COdbcConnection::ListTypes() {
    return RunStatement([this] { return SQLGetTypeInfo(statement, SQL_ALL_TYPES); });
}

int COdbcConnection::Fetch() {
    // The cache holds values of the row that is being left.
    ClearColumnCache();
    if (statement == SQL_NULL_HSTMT) {
        return 0;
    }
    const SQLHSTMT handle = statement;
    const SQLRETURN result = Bounded(handle, [handle] { return SQLFetch(handle); });
    // The end of the rows leaves lastSqlState as it was, while a failure goes through ReportError;
    // that is how a caller can tell the two zeros apart.
    if (result == SQL_NO_DATA) {
        return 0;
    }
    if (SQL_SUCCEEDED(result)) {
        return 1;
    }
    ReportError(SQL_HANDLE_STMT);
    return 0;
}

// Reads a column from the driver once per row and answers repeats from the cache, because a second
// SQLGetData on a column that was fully read returns SQL_NO_DATA instead of the value. Empty
// results are cached too, so a failed read is not tried again before the next Fetch.
std::string COdbcConnection::GetColumnText(int column) {
    for (const CachedColumn& entry : columnCache) {
        if (entry.column == column) {
            return entry.text;
        }
    }
    std::string text;
    if (statement != SQL_NULL_HSTMT && column > 0) {
        SQLCHAR name[kColumnNameBytes];
        SQLSMALLINT nameLength = 0, dataType = 0, decimals = 0, nullable = 0;
        SQLULEN size = 0;
        const SQLUSMALLINT number = static_cast<SQLUSMALLINT>(column);
        // Only the data type is used; if the description fails, the column is read as text.
        const bool described =
            SQL_SUCCEEDED(SQLDescribeCol(statement, number, name, kColumnNameBytes, &nameLength,
                                         &dataType, &size, &decimals, &nullable));
        const bool binary = described && dataType == SQL_LONGVARBINARY;
        std::vector<char> buffer(kColumnTextBytes, '\0');
        SQLLEN indicator = 0;
        const SQLRETURN got = SQLGetData(statement, number, binary ? SQL_C_DEFAULT : SQL_C_CHAR,
                                         buffer.data(), kColumnTextBytes, &indicator);
        // SQL_SUCCESS_WITH_INFO passes as well, so a value too long for the buffer yields its
        // beginning rather than nothing.
        if (SQL_SUCCEEDED(got) && indicator != SQL_NULL_DATA) {
            std::size_t length = 0;
            // Text ends at its terminator. Binary data may contain zero bytes, so its length comes
            // from the indicator: 300 gives 300 bytes, while 20000 or a negative "no total" means
            // the buffer was filled and gives 8192.
            if (!binary) {
                length = strnlen(buffer.data(), kColumnTextBytes - 1);
            } else if (indicator >= 0 && indicator < kColumnTextBytes) {
                length = static_cast<std::size_t>(indicator);
            } else {
                length = kColumnTextBytes;
            }
            text.assign(buffer.data(), length);
        }
        TrimTrailingWhiteSpace(text);
    }
    columnCache.push_back({column, text});
    return text;
}

SQLHANDLE COdbcConnection::HandleOf(int handleType) const {
    switch (handleType) {
    case SQL_HANDLE_ENV:
        return environment;
    case SQL_HANDLE_DBC:
        return connection;
    default:
        return statement;
    }
}

std::string COdbcConnection::GetDiagnostics(int handleType) {
    // Any type other than environment or connection is read as the statement, matching the default
    // of HandleOf.
    const SQLSMALLINT type = handleType == SQL_HANDLE_ENV || handleType == SQL_HANDLE_DBC
                                 ? static_cast<SQLSMALLINT>(handleType)
                                 : SQL_HANDLE_STMT;
    return DiagnosticsOf(type, HandleOf(type));
}

// Collects the records from number 1 until the driver has no more. Reading does not consume them,
// so the same handle can be asked again. A null handle gives an empty text.
std::string COdbcConnection::DiagnosticsOf(SQLSMALLINT type, SQLHANDLE handle) {
    std::string result;
    if (handle == SQL_NULL_HANDLE) {
        return result;
    }
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6];
        SQLINTEGER nativeError = 0;
        std::vector<SQLCHAR> message(kDiagnosticBytes);
        SQLSMALLINT length = 0;
        SQLRETURN got = SQLGetDiagRec(type, handle, record, state, &nativeError, message.data(),
                                      kDiagnosticBytes, &length);
        // A message that did not fit is read again whole rather than dropped, so a long
        // driver message still reaches the dialog.
        if (got == SQL_SUCCESS_WITH_INFO && length >= kDiagnosticBytes && length < 32767) {
            // The length excludes the terminator: a message of 600 needs 601 bytes. The limit
            // above keeps length + 1 at 32767 or less, the most an SQLSMALLINT holds.
            message.assign(static_cast<std::size_t>(length) + 1, 0);
            got = SQLGetDiagRec(type, handle, record, state, &nativeError, message.data(),
                                static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (got != SQL_SUCCESS) {
            break;
        }
        result.append(reinterpret_cast<const char*>(message.data()));
        result.append("\r\n");
    }
    TrimTrailingWhiteSpace(result);
    return result;
}

// Keeps the state and native code of the first record only. Runs for each reported failure, before
// the dialog and whether or not errors are suppressed.
void COdbcConnection::NoteSqlState(SQLSMALLINT type, SQLHANDLE handle) {
    lastSqlState.clear();
    lastNativeError = 0;
    if (handle == SQL_NULL_HANDLE) {
        return;
    }
    SQLCHAR state[6] = {};
    SQLINTEGER nativeError = 0;
    // The text is not wanted here; a cut-off message still delivers the full state and counts as
    // success.
    SQLCHAR message[8];
    SQLSMALLINT length = 0;
    const SQLRETURN got =
        SQLGetDiagRec(type, handle, 1, state, &nativeError, message, sizeof message, &length);
    if (SQL_SUCCEEDED(got)) {
        lastSqlState.assign(reinterpret_cast<const char*>(state));
        lastNativeError = static_cast<int>(nativeError);
    }
    // Whatever the driver made of the interrupted call (a closed connection, a cancelled
    // statement), it ran out of time.
    if (std::exchange(timedOut, false)) {
        lastSqlState = kTimeoutState;
        lastNativeError = 0;
    }
}

int COdbcConnection::SetAutoCommit(bool on) {
    if (connection == SQL_NULL_HDBC) {
        return 0;
    }
    lastSqlState.clear();
    const SQLULEN mode = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    // Switching autocommit on commits an open transaction: a round trip like a commit.
    if (SQL_SUCCEEDED(Bounded(SQL_NULL_HSTMT, [&] {
            return SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT,
                                     reinterpret_cast<SQLPOINTER>(mode), SQL_IS_UINTEGER);
        }))) {
        // Changed only after the driver agreed, so IsAutoCommit keeps telling the old mode after a
        // failure.
        autoCommit = on;
        return 1;
    }
    ReportError(SQL_HANDLE_DBC);
    return 0;
}

// Leaves the autocommit mode alone: in manual mode the next statement starts a new transaction.
int COdbcConnection::EndTransaction(bool commit) {
    if (connection == SQL_NULL_HDBC) {
        return 0;
    }
    lastSqlState.clear();
    // psqlODBC cancels no commit (it has no SQLCancelHandle), and no other thread may
    // disconnect: a commit that hangs is ended through its socket alone.
    if (SQL_SUCCEEDED(Bounded(SQL_NULL_HSTMT, [&] {
            return SQLEndTran(SQL_HANDLE_DBC, connection, commit ? SQL_COMMIT : SQL_ROLLBACK);
        }))) {
        return 1;
    }
    ReportError(SQL_HANDLE_DBC);
    return 0;
}

void COdbcConnection::ReportError(int handleType) {
    const SQLSMALLINT type = handleType == SQL_HANDLE_ENV || handleType == SQL_HANDLE_DBC
                                 ? static_cast<SQLSMALLINT>(handleType)
                                 : SQL_HANDLE_STMT;
    ReportErrorOf(type, HandleOf(type));
}

void COdbcConnection::ReportErrorOf(SQLSMALLINT type, SQLHANDLE handle) {
    // Comes before the test for suppression, so callers that silence the dialog can still read
    // LastSqlState.
    NoteSqlState(type, handle);
    if (suppressErrors) {
        return;
    }
    const std::string text = DiagnosticsOf(type, handle);
    // Without diagnostic text, as for a null handle, no dialog is shown.
    if (text.empty()) {
        return;
    }
    if (db::ShowOdbcError(text) == platform::IDCANCEL) {
        userCancelled = 1;
    }
}
