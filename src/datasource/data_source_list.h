// The data sources and drivers known to the ODBC driver manager.
#pragma once

#include <sql.h>

#include <functional>
#include <string>
#include <vector>

namespace db {

// An ODBC environment of its own (ODBC version 3) for one enumeration or one object.
class COdbcEnvironment {
public:
    COdbcEnvironment();
    ~COdbcEnvironment();
    COdbcEnvironment(const COdbcEnvironment&) = delete;
    COdbcEnvironment& operator=(const COdbcEnvironment&) = delete;
    SQLHENV Handle() const { return handle; }

private:
    SQLHENV handle = SQL_NULL_HENV;
};

using DataSourceVisitor =
    std::function<bool(const std::string& name, const std::string& description)>;

// Calls visit(name, description) for every data source that SQLDataSources reports in
// environment, starting with firstDirection (SQL_FETCH_FIRST, _FIRST_USER or
// _FIRST_SYSTEM) and going on with SQL_FETCH_NEXT while the call succeeds and visit
// returns true. The description of a data source is the name of its driver.
void EnumerateDataSources(const COdbcEnvironment& environment, unsigned short firstDirection,
                          const DataSourceVisitor& visit);

// Names of the user's and the system's data sources, in the driver manager's order.
std::vector<std::string> ListDataSourceNames();

// Names of the installed drivers (SQLGetInstalledDrivers); empty when the call fails.
std::vector<std::string> ListInstalledDrivers();

} // namespace db
