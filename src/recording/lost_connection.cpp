#include "recording/lost_connection.h"

#include <QString>

namespace recording {

namespace {

// Texts of drivers that report a lost connection or an unusable file under a general
// SQLSTATE (HY000, HY001, S1000): psqlODBC, libpq and the SQLite3 driver.
constexpr const char* kLostTexts[] = {
    "server closed the connection",
    "no connection to the server",
    "could not send data to server",
    "could not receive data from server",
    "connection to server",
    "terminating connection",
    "connection not open",
    "the connection has been lost",
    "communication link failure",
    "disk i/o error",
    "unable to open database file",
    "attempt to write a readonly database",
    "database or disk is full",
    "database is locked",
    "timed out",
    "statement timeout",
    "connection lost",
    "connection dead",
    // A server that is read-only: a standby, one still recovering, one set read-only.
    // A reconnect may reach the promoted primary behind the same address.
    "in a read-only transaction",
    "during recovery",
    "recovery is in progress",
};

} // namespace

bool IsConnectionLost(const std::string& sqlState, const std::string& diagnostics) {
    // Class 08: connection exception. 57P01..57P03: the server shuts down or starts.
    // HYT00/HYT01: the query or connection timeout ran out; 57014: PostgreSQL cancelled the
    // statement at its timeout. A statement that runs out of time is waited out as well.
    // 25006: a read-only transaction, as a standby or a server in recovery gives it.
    if (sqlState.rfind("08", 0) == 0 || sqlState.rfind("57P0", 0) == 0 || sqlState == "HYT00" ||
        sqlState == "HYT01" || sqlState == "57014" || sqlState == "25006") {
        return true;
    }
    const QString text = QString::fromStdString(diagnostics).toLower();
    for (const char* lost : kLostTexts) {
        if (text.contains(QLatin1String(lost))) {
            return true;
        }
    }
    return false;
}

} // namespace recording
