#include "db/event_tables.h"

#include <QString>

#include "odbc/odbc_connection.h"
#include "odbc/quiet_connection.h"

namespace {

bool SameName(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// Runs body with the connection's error dialog off, and restores the flag.
template <typename Body> auto Quietly(COdbcConnection& connection, Body body) {
    CQuietConnection quiet(connection);
    return body();
}

} // namespace

CEventTables::CEventTables(COdbcConnection& connection, const std::string& devicesTable,
                           const std::string& eventsTable)
    : connection(connection), devicesTable(devicesTable), eventsTable(eventsTable) {}

int CEventTables::CreateMissing() {
    bool devicesFound = false;
    bool eventsFound = false;
    FindTables(devicesFound, eventsFound);
    if (!devicesFound &&
        !Create(devicesTable, "CREATE TABLE " + devicesTable + " (DeviceID INT, Host VARCHAR( " +
                                  std::to_string(kHostColumnWidth) +
                                  " ), Port INT, EventClass CHAR( 1 ), Description VARCHAR( " +
                                  std::to_string(kDescriptionColumnWidth) + " ))")) {
        return 0;
    }
    if (!eventsFound && !Create(eventsTable, "CREATE TABLE " + eventsTable +
                                                 " (TagID CHAR( 16 ), "
                                                 "Recorded " +
                                                 TimestampTypeName() +
                                                 ", Direction CHAR( 1 ), Filterset INT, "
                                                 "DeviceID INT)")) {
        return 0;
    }
    return 1;
}

void CEventTables::FindTables(bool& devicesFound, bool& eventsFound) {
    connection.ListTables();
    while (connection.Fetch()) {
        const std::string table = connection.GetColumnText(3);
        devicesFound = devicesFound || SameName(table, devicesTable);
        eventsFound = eventsFound || SameName(table, eventsTable);
    }
}

bool CEventTables::Exists(const std::string& table) {
    bool devicesFound = false;
    bool eventsFound = false;
    FindTables(devicesFound, eventsFound);
    return SameName(table, devicesTable) ? devicesFound : eventsFound;
}

// The type list is only a question to the driver: a driver that cannot answer it shows no
// dialog and gets the type the table has always had.
std::string CEventTables::TimestampTypeName() {
    return Quietly(connection, [this]() -> std::string {
        if (!connection.ListTypes()) {
            return "DATETIME";
        }
        bool hasDatetime = false;
        while (connection.Fetch()) {
            hasDatetime = hasDatetime || SameName(connection.GetColumnText(1), "DATETIME");
        }
        return hasDatetime ? "DATETIME" : "TIMESTAMP";
    });
}

// The first try is silent: when it fails because another recorder created the table in the
// meantime, the table is there now. Only when it is still missing is the failure real, and
// a second try shows the driver's message in the error dialog.
bool CEventTables::Create(const std::string& table, const std::string& statement) {
    if (Quietly(connection, [&] { return connection.Execute(statement); })) {
        return true;
    }
    if (Exists(table)) {
        return true;
    }
    return connection.Execute(statement) != 0;
}
