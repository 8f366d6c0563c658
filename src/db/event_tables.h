// The two tables of the event store: finds which of them exist and creates the missing
// ones. Several recorders may open one empty database at the same moment; a CREATE TABLE
// that fails because another recorder has just created that table is no failure.
#pragma once

#include <cstddef>
#include <string>

class COdbcConnection;

// Characters that the Devices columns Host and Description hold.
constexpr std::size_t kHostColumnWidth = 64;
constexpr std::size_t kDescriptionColumnWidth = 80;

class CEventTables {
public:
    CEventTables(COdbcConnection& connection, const std::string& devicesTable,
                 const std::string& eventsTable);

    // Creates what is missing: 1 when both tables exist afterwards, 0 after the error
    // dialog of a failed CREATE TABLE.
    int CreateMissing();

private:
    // Which of the two tables exist, by a case-insensitive look at the table list.
    void FindTables(bool& devicesFound, bool& eventsFound);
    bool Exists(const std::string& table);
    // DATETIME where the driver lists that type, else the standard TIMESTAMP.
    std::string TimestampTypeName();
    bool Create(const std::string& table, const std::string& statement);

    COdbcConnection& connection;
    const std::string& devicesTable;
    const std::string& eventsTable;
};
