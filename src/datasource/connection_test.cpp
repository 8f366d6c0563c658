/*
 * Tests a data source by building an ODBC connection string from its attributes, connecting once
 * and turning the outcome into text. A value that the driver could not read back ends the test
 * before the connect. Start copies its input to a pool thread, where TestConnection does the work;
 * the result is then posted to the application's thread, which calls onDone. The run object and
 * the posted call share one State that no lock guards, so Start, IsRunning and the destructor
 * belong on that thread.
 */
#include "datasource/connection_test.h"

#include <sql.h>
#include <sqlext.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <filesystem>
#include <system_error>
#include <utility>

#include "datasource/data_source_list.h"
#include "odbc/bounded_waits.h"
#include "odbc/brace_quoted.h"
#include "odbc/driver_attributes.h"
#include "res/strings.h"

namespace db {

namespace {

constexpr int kMessageBytes = 1024;
constexpr int kCompletedBytes = 1024;

bool SameKeyword(const std::string& a, const char* b) {
    return QString::fromStdString(a).compare(b, Qt::CaseInsensitive) == 0;
}

// Keywords that the driver manager acts on itself: a test must not name another data
// source, load another driver or write a file.
bool IsManagerKeyword(const std::string& keyword) {
    return SameKeyword(keyword, "DSN") || SameKeyword(keyword, "DRIVER") ||
           SameKeyword(keyword, "FILEDSN") || SameKeyword(keyword, "SAVEFILE");
}

// The keyword is written unquoted, so a separator, brace or line break in it would change how the
// string splits. One with outer white space, such as " Port", is rejected too.
bool IsConnectionKeyword(const std::string& keyword) {
    return !keyword.empty() && keyword.find_first_of("=;{}\r\n") == std::string::npos &&
           QString::fromStdString(keyword).trimmed().toStdString() == keyword;
}

// A value that cannot stand as it is: it would end the entry, or open braces.
bool NeedsBraces(const std::string& value) {
    // Outer white space counts as well: " abc" differs from its trimmed form and gets braces,
    // while an empty value does not.
    return value.find_first_of(";{}") != std::string::npos ||
           QString::fromStdString(value).trimmed().toStdString() != value;
}

// How the driver reads the value of keyword from a connection string.
enum class ValueSyntax { Braces, PlainOnly };

// Decides whether a value containing ';' can be written at all. For PostgreSQL the password alone
// may stand in braces; the other entries have to fit as plain text.
ValueSyntax SyntaxFor(DriverForm form, const std::string& keyword) {
    switch (form) {
    case DriverForm::Sqlite:
        return ValueSyntax::PlainOnly;
    case DriverForm::PostgreSql:
        return IsFieldKeyword(fields::kPgPassword, keyword) ? ValueSyntax::Braces
                                                            : ValueSyntax::PlainOnly;
    case DriverForm::Text:
        break;
    }
    return ValueSyntax::Braces;
}

// Plain values end at the first ';'; psqlODBC also takes a leading '{' as an opening brace.
bool FitsPlain(const std::string& value) {
    // A brace matters only in first place: "a{b" fits, "{ab" does not.
    return value.find(';') == std::string::npos && (value.empty() || value.front() != '{');
}

// Fills the "%s" marks of a text resource from left to right. Surplus arguments are ignored and
// surplus marks stay in the text.
std::string Format(unsigned id, const std::vector<std::string>& arguments) {
    std::string text = res::LoadStr(id);
    std::size_t from = 0;
    for (const std::string& argument : arguments) {
        const std::size_t at = text.find("%s", from);
        if (at == std::string::npos) {
            break;
        }
        text.replace(at, 2, argument);
        // The search goes on behind the inserted text, so a "%s" inside a driver's message is not
        // taken for the next mark.
        from = at + argument.size();
    }
    return text;
}

// Must run before the connection handle is freed, because the diagnostic records belong to it. The
// first record supplies the state; the messages of all records are joined by line feeds.
ConnectionTestResult ReadDiagnostics(SQLHDBC connection) {
    ConnectionTestResult result;
    std::string messages;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[kMessageBytes] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRec(SQL_HANDLE_DBC, connection, record, state, &native,
                                           message, kMessageBytes, &length);
        // Records count from 1, and the first call that fails ends them, normally with
        // SQL_NO_DATA. SQL_SUCCESS_WITH_INFO means that a message was cut to fit the buffer; the
        // part that arrived is kept.
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
            break;
        }
        if (result.sqlState.empty()) {
            result.sqlState = reinterpret_cast<const char*>(state);
        }
        if (!messages.empty()) {
            messages += "\n";
        }
        messages += reinterpret_cast<const char*>(message);
    }
    // psqlODBC indents the continuation lines of the server's message.
    QStringList lines = QString::fromStdString(messages).trimmed().split('\n');
    for (QString& line : lines) {
        line = line.trimmed();
    }
    result.message = lines.join('\n').toStdString();
    return result;
}

// An empty result means that no connection handle could be allocated. The environment has to
// outlive the connection, which is therefore freed before the return destroys the environment.
ConnectionTestResult DriverConnect(const std::string& connectionString, int loginTimeoutSeconds) {
    const COdbcEnvironment environment;
    SQLHDBC connection = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment.Handle(), &connection))) {
        return {};
    }
    // Has to be set before connecting, since it limits the login itself.
    SQLSetConnectAttr(connection, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)),
                      SQL_IS_UINTEGER);
    // SQLDriverConnect takes a non-const buffer, so it gets a copy.
    std::string input = connectionString;
    SQLCHAR completed[kCompletedBytes];
    SQLSMALLINT completedLength = 0;
    // SQL_DRIVER_NOPROMPT rules out a dialog on the worker thread: if details are missing, the
    // connect fails instead of asking.
    const SQLRETURN rc =
        SQLDriverConnect(connection, nullptr, reinterpret_cast<SQLCHAR*>(input.data()), SQL_NTS,
                         completed, kCompletedBytes, &completedLength, SQL_DRIVER_NOPROMPT);
    ConnectionTestResult result;
    if (SQL_SUCCEEDED(rc)) {
        result.succeeded = true;
        SQLDisconnect(connection);
    } else {
        result = ReadDiagnostics(connection);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, connection);
    return result;
}

// Removes a database file that the SQLite driver created empty while testing.
class NewFileCleanup {
public:
    explicit NewFileCleanup(std::string path) : path(std::move(path)) {
        std::error_code error;
        // An empty path or a failed lookup counts as existing, so the destructor deletes only a
        // file that was found to be absent before the connect.
        existed = this->path.empty() || std::filesystem::exists(this->path, error) || error;
    }
    ~NewFileCleanup() {
        std::error_code error;
        // A file with content stays, and so does anything that is not a regular file.
        if (!existed && std::filesystem::is_regular_file(path, error) &&
            std::filesystem::file_size(path, error) == 0 && !error) {
            std::filesystem::remove(path, error);
        }
    }
    NewFileCleanup(const NewFileCleanup&) = delete;
    NewFileCleanup& operator=(const NewFileCleanup&) = delete;

private:
    std::string path;
    bool existed = true;
};

} // namespace

ConnectionString MakeConnectionString(const std::string& driver,
                                      const DataSourceAttributes& attributes) {
    const DriverForm form = FormForDriver(driver);
    ConnectionString result;
    std::string text = "DRIVER=" + BraceQuoted(driver) + ";";
    for (const auto& [keyword, value] : attributes) {
        if (!IsConnectionKeyword(keyword) || IsManagerKeyword(keyword)) {
            continue;
        }
        std::string written = value;
        if (SyntaxFor(form, keyword) == ValueSyntax::PlainOnly) {
            if (!FitsPlain(value)) {
                // text is assigned only at the end, so a refusal leaves no partial string. With a
                // SQLite driver, Database "/tmp/a;b.db" gives refusedKeyword "Database"; where
                // braces are read, the same value is written in braces.
                result.refusedKeyword = keyword;
                return result;
            }
        } else if (NeedsBraces(value)) {
            written = BraceQuoted(value);
        }
        text += keyword + "=" + written + ";";
    }
    result.text = text;
    return result;
}

ConnectionTestResult TestConnection(const std::string& driver,
                                    const DataSourceAttributes& attributes,
                                    int loginTimeoutSeconds) {
    const ConnectionString connection = MakeConnectionString(driver, attributes);
    if (!connection.refusedKeyword.empty()) {
        ConnectionTestResult refused;
        refused.message = Format(res::str::ConnectionTestValueRefused, {connection.refusedKeyword});
        return refused;
    }
    std::string databaseFile;
    if (FormForDriver(driver) == DriverForm::Sqlite) {
        databaseFile = FieldValue(attributes, fields::kSqliteDatabase).value_or("");
    }
    // Looks for the file before the connect can create it and cleans up on return, after
    // DriverConnect has released its connection. For other drivers the path is empty and nothing
    // is removed.
    const NewFileCleanup cleanup(databaseFile);
    ConnectionTestResult result =
        DriverConnect(WithCommLogOff(connection.text), loginTimeoutSeconds);
    // The SQLite driver says only "connect failed" for a file whose folder is missing.
    if (!result.succeeded && !databaseFile.empty()) {
        // For "/data/x/a.db" this is "/data/x"; a relative path is resolved against the current
        // folder.
        const QString folder = QFileInfo(QString::fromStdString(databaseFile)).absolutePath();
        if (!QFileInfo(folder).isDir()) {
            result.message +=
                "\n\n" + Format(res::str::ConnectionTestNoFolder, {folder.toStdString()});
        }
    }
    return result;
}

std::string DescribeConnectionTest(const ConnectionTestResult& result) {
    if (result.succeeded) {
        return res::LoadStr(res::str::ConnectionTestSucceeded);
    }
    // A state comes only from a diagnostic record. A refused value has a message alone, which is
    // shown as it stands.
    if (!result.sqlState.empty()) {
        return Format(res::str::ConnectionTestFailedWithState, {result.sqlState, result.message});
    }
    if (!result.message.empty()) {
        return result.message;
    }
    return res::LoadStr(res::str::ConnectionTestFailed);
}

// Owned jointly by the run and the worker's closure, so it survives a run that is destroyed in the
// middle of a test.
struct CConnectionTestRun::State {
    bool running = false;
    std::function<void(const ConnectionTestResult&)> onDone;
};

CConnectionTestRun::~CConnectionTestRun() {
    // The worker is not stopped; without onDone its result is simply dropped. state is null if no
    // test was ever started.
    if (state) {
        state->onDone = nullptr;
    }
}

bool CConnectionTestRun::Start(const std::string& driver, const DataSourceAttributes& attributes,
                               std::function<void(const ConnectionTestResult&)> onDone,
                               int loginTimeoutSeconds) {
    if (IsRunning()) {
        return false;
    }
    state = std::make_shared<State>();
    state->running = true;
    state->onDone = std::move(onDone);
    // Everything is captured by value, because the caller's strings may be gone by the time the
    // worker runs.
    QThreadPool::globalInstance()->start([state = state, driver, attributes, loginTimeoutSeconds] {
        ConnectionTestResult result = TestConnection(driver, attributes, loginTimeoutSeconds);
        // state is touched on the starting thread only.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state, result = std::move(result)] {
                // Cleared before the callback, so that onDone can start the next test. Taking the
                // callback out of state first lets it finish even if it destroys the run, whose
                // destructor resets state->onDone.
                state->running = false;
                if (auto onDone = std::exchange(state->onDone, nullptr)) {
                    onDone(result);
                }
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool CConnectionTestRun::IsRunning() const {
    return state && state->running;
}

} // namespace db
