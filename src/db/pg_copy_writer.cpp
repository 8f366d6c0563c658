#include "db/pg_copy_writer.h"

#include <utility>

#include "db/event_row.h"
#include "db/pg_connect_parameters.h"
#include "db/pg_copy_text.h"
#include "odbc/bounded_waits.h"
#include "odbc/data_source_ini.h"
#include "odbc/driver_attributes.h"

#ifdef VELTRANA_HAVE_LIBPQ
#include <libpq-fe.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#endif

namespace db {

namespace {

constexpr const char* kNotAvailable = "PostgreSQL COPY is not available (built without libpq)";

} // namespace

CPgCopyWriter::CPgCopyWriter() : statementBound(kStatementBound) {}

CPgCopyWriter::~CPgCopyWriter() {
    Close();
}

#ifdef VELTRANA_HAVE_LIBPQ

namespace {

// SQLSTATEs of the failures that the server does not name itself.
constexpr const char* kLostState = "08006";
constexpr const char* kCancelledState = "57014";
constexpr const char* kBadTextState = "22021";
constexpr const char* kNotPostgreSql = "the data source is not one of the PostgreSQL driver";
constexpr const char* kNotConnected = "no connection to the server";
constexpr const char* kBoundRanOut = "the statement bound ran out: cancelled, connection dropped";
constexpr const char* kCopyMissing = "the server did not take the COPY data";
// COPY data goes out in pieces of about this size.
constexpr std::size_t kCopyChunkBytes = 64 * 1024;
// How a server names the refused line of a COPY in its context field.
constexpr const char* kCopyLinePrefix = ", line ";
constexpr int kCancelErrorBytes = 256;

std::string Trimmed(const char* text) {
    std::string trimmed = text ? text : "";
    const auto end = trimmed.find_last_not_of(" \t\r\n");
    trimmed.erase(end == std::string::npos ? 0 : end + 1);
    return trimmed;
}

// The data line (counted from 1) that the context "COPY events, line 3, column ..." names;
// 0 when it names none.
unsigned long CopyLineOf(const PGresult* result) {
    const char* context = PQresultErrorField(result, PG_DIAG_CONTEXT);
    const char* line = context ? std::strstr(context, kCopyLinePrefix) : nullptr;
    return line ? std::strtoul(line + std::strlen(kCopyLinePrefix), nullptr, 10) : 0;
}

// Asks the server to end the statement of a connection that the program gave up. The
// request goes over a new connection and waits for the server's answer, which a frozen
// server never gives: it runs on a thread of its own, which owns cancel and frees it.
void CancelInBackground(PGcancel* cancel) {
    if (!cancel) {
        return;
    }
    std::thread([cancel] {
        char error[kCancelErrorBytes];
        PQcancel(cancel, error, sizeof error);
        PQfreeCancel(cancel);
    }).detach();
}

} // namespace

bool CPgCopyWriter::IsAvailable() {
    return true;
}

bool CPgCopyWriter::Connect(const std::string& dataSourceName, const std::string& userName,
                            const std::string& password) {
    Close();
    connectError.clear();
    if (FormForDriver(ReadDataSourceValue(dataSourceName, "Driver")) != DriverForm::PostgreSql) {
        connectError = kNotPostgreSql;
        return false;
    }
    const PgConnectParameters parameters =
        PgParametersOfDataSource(dataSourceName, userName, password);
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    for (const auto& [keyword, value] : parameters) {
        keywords.push_back(keyword.c_str());
        values.push_back(value.c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* made = PQconnectdbParams(keywords.data(), values.data(), 0);
    if (PQstatus(made) != CONNECTION_OK) {
        connectError = Trimmed(PQerrorMessage(made));
        PQfinish(made);
        return false;
    }
    connection = made;
    // Taken now: libpq gives none once the connection has broken.
    cancel = PQgetCancel(connection);
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    // As on the ODBC connections: a statement whose wait the program gave up (its socket
    // shut down) ends on the server too. Servers before 14 go without.
    if (!ExecuteBounded("SET client_connection_check_interval = " +
                        std::to_string(kClientCheckIntervalMs)) &&
        !connection) {
        connectError = kBoundRanOut;
        return false;
    }
    return true;
}

void CPgCopyWriter::Close() {
    if (cancel) {
        PQfreeCancel(cancel);
        cancel = nullptr;
    }
    if (connection) {
        PQfinish(connection);
        connection = nullptr;
    }
}

void CPgCopyWriter::Drop() {
    Close();
}

PgCopyResult CPgCopyWriter::StoreRowsAndProgress(const std::vector<EventRow>& rows,
                                                 const std::string& progressKey,
                                                 const JournalProgress& position) {
    if (!connection) {
        return Run({}, nullptr, 0, false);
    }
    char* key = PQescapeLiteral(connection, progressKey.c_str(), progressKey.size());
    if (!key) {
        // A key that is no text of the connection's encoding.
        PgCopyResult result;
        result.sqlState = kBadTextState;
        result.message = Trimmed(PQerrorMessage(connection));
        return result;
    }
    // The position first: a key without its row ends the transaction before any row goes.
    const std::string text = "BEGIN; " + ProgressUpdateText(position, key) + "; COPY " +
                             eventsTable + " (" + kCopyEventColumns + ") FROM STDIN; COMMIT";
    PQfreemem(key);
    return Run(text, rows.data(), rows.size(), true);
}

PgCopyResult CPgCopyWriter::StoreRows(const EventRow* rows, std::size_t count) {
    return Run("BEGIN; COPY " + eventsTable + " (" + kCopyEventColumns + ") FROM STDIN; COMMIT",
               rows, count, false);
}

namespace {

// The answers of one store's statements, taken one by one: the COPY gets its data (or,
// after a failure, its end with the reason), the first failure is kept.
class CStoreAnswers {
public:
    CStoreAnswers(PGconn* connection, PgCopyResult& result, std::string& data)
        : connection(connection), result(result), data(data) {}

    bool Failed() const { return failed; }
    void Fail(const char* sqlState, std::string message) {
        if (!failed) {
            failed = true;
            result.sqlState = sqlState ? sqlState : "";
            result.message = std::move(message);
        }
    }
    // false when the connection can take no further step (then it is to be dropped).
    bool Take(PGresult* answer, const EventRow* rows, std::size_t count, bool positionWritten) {
        switch (PQresultStatus(answer)) {
        case PGRES_COMMAND_OK:
            if (positionWritten && std::strncmp(PQcmdStatus(answer), "UPDATE", 6) == 0 &&
                std::strcmp(PQcmdTuples(answer), "1") != 0) {
                Fail(kNoProgressRowState, kNoProgressRow);
            }
            return true;
        case PGRES_COPY_IN:
            // A second one: libpq is still in the copy, its end could not be sent.
            if (copied) {
                Fail(kLostState, Trimmed(PQerrorMessage(connection)));
                return false;
            }
            copied = true;
            if (!failed) {
                SendRows(rows, count);
            }
            PQputCopyEnd(connection, failed ? result.message.c_str() : nullptr);
            return true;
        case PGRES_FATAL_ERROR: {
            const unsigned long line = CopyLineOf(answer);
            if (!failed && line >= 1 && line <= count) {
                result.refusedRow = line - 1;
            }
            Fail(PQresultErrorField(answer, PG_DIAG_SQLSTATE),
                 Trimmed(PQresultErrorMessage(answer)));
            return true;
        }
        default:
            Fail(nullptr, PQresStatus(PQresultStatus(answer)));
            return true;
        }
    }

private:
    void SendRows(const EventRow* rows, std::size_t count) {
        data.clear();
        for (std::size_t row = 0; row < count; ++row) {
            AppendCopyLine(data, rows[row]);
            if (data.size() >= kCopyChunkBytes || row + 1 == count) {
                if (PQputCopyData(connection, data.data(), static_cast<int>(data.size())) != 1) {
                    Fail(kLostState, Trimmed(PQerrorMessage(connection)));
                    return;
                }
                data.clear();
            }
        }
    }

    PGconn* connection;
    PgCopyResult& result;
    std::string& data;
    bool failed = false;
    bool copied = false;
};

} // namespace

PgCopyResult CPgCopyWriter::Run(const std::string& queryText, const EventRow* rows,
                                std::size_t count, bool positionWritten) {
    PgCopyResult result;
    if (!connection) {
        result.sqlState = kLostState;
        result.message = kNotConnected;
        result.connectionLost = true;
        return result;
    }
    Arm();
    // All statements go in one message: two round trips for the whole transaction.
    CStoreAnswers answers(connection, result, data);
    if (!PQsendQuery(connection, queryText.c_str())) {
        answers.Fail(kLostState, Trimmed(PQerrorMessage(connection)));
    }
    while (PGresult* answer = PQgetResult(connection)) {
        const bool goOn = answers.Take(answer, rows, count, positionWritten);
        PQclear(answer);
        if (!goOn) {
            Drop();
            break;
        }
    }
    const bool timedOut = Disarm();
    if (!answers.Failed() && !timedOut && connection && PQstatus(connection) == CONNECTION_OK &&
        PQtransactionStatus(connection) == PQTRANS_IDLE) {
        result.stored = true;
        return result;
    }
    Finish(result, timedOut);
    return result;
}

void CPgCopyWriter::Arm() {
    if (statementBound.count() > 0) {
        // Shutting the socket down ends every wait of libpq at once.
        watchdog.Arm(statementBound,
                     [socket = PQsocket(connection)] { shutdown(socket, SHUT_RDWR); });
    }
}

bool CPgCopyWriter::Disarm() {
    return statementBound.count() > 0 && watchdog.Disarm();
}

bool CPgCopyWriter::ExecuteBounded(const std::string& statement) {
    Arm();
    PGresult* answer = PQexec(connection, statement.c_str());
    const bool done = PQresultStatus(answer) == PGRES_COMMAND_OK;
    PQclear(answer);
    if (Disarm()) {
        CancelInBackground(std::exchange(cancel, nullptr));
        Drop();
    }
    return done;
}

void CPgCopyWriter::Finish(PgCopyResult& result, bool timedOut) {
    if (timedOut) {
        result.timedOut = true;
        result.connectionLost = true;
        result.sqlState = kCancelledState;
        result.message = kBoundRanOut;
        CancelInBackground(std::exchange(cancel, nullptr));
        Drop();
        return;
    }
    if (!connection || PQstatus(connection) != CONNECTION_OK) {
        result.connectionLost = true;
        if (result.sqlState.empty()) {
            result.sqlState = kLostState;
        }
        if (result.message.empty()) {
            result.message = kNotConnected;
        }
        Drop();
        return;
    }
    if (result.message.empty()) {
        result.message = kCopyMissing;
    }
    if (PQtransactionStatus(connection) != PQTRANS_IDLE && !ExecuteBounded("ROLLBACK")) {
        result.connectionLost = true;
        Drop();
    }
}

#else

bool CPgCopyWriter::IsAvailable() {
    return false;
}

bool CPgCopyWriter::Connect(const std::string&, const std::string&, const std::string&) {
    connectError = kNotAvailable;
    return false;
}

void CPgCopyWriter::Close() {}

PgCopyResult CPgCopyWriter::StoreRowsAndProgress(const std::vector<EventRow>&, const std::string&,
                                                 const JournalProgress&) {
    return StoreRows(nullptr, 0);
}

PgCopyResult CPgCopyWriter::StoreRows(const EventRow*, std::size_t) {
    PgCopyResult result;
    result.message = kNotAvailable;
    result.connectionLost = true;
    return result;
}

#endif

} // namespace db
