/*
 * Creates an SQLite data source's file ahead of the driver, when its path is absolute.
 */
#include "odbc/private_database_file.h"

#include "odbc/data_source_ini.h"
#include "odbc/driver_attributes.h"
#include "platform/private_files.h"

namespace db {

void CreatePrivateDatabaseFile(const std::string& dataSourceName) {
    // An empty name ends here, so DriverConnect can pass the result of PlainDataSourceName
    // unchecked.
    if (dataSourceName.empty() ||
        FormForDriver(ReadDataSourceValue(dataSourceName, "Driver")) != DriverForm::Sqlite) {
        return;
    }
    const std::string file = ReadDataSourceValue(dataSourceName, fields::kSqliteDatabase.keyword);
    // A relative name is the driver's business (its working folder), and so is ":memory:".
    if (!file.empty() && file.front() == '/') {
        platform::CreatePrivateFile(file);
    }
}

std::string PlainDataSourceName(const std::string& connectionString) {
    constexpr const char* kPrefix = "DSN=";
    // "DSN=Events" gives "Events"; "DSN=Events;UID=x" gives an empty name because of the
    // semicolon.
    if (connectionString.rfind(kPrefix, 0) != 0 ||
        connectionString.find(';') != std::string::npos) {
        return {};
    }
    return connectionString.substr(std::char_traits<char>::length(kPrefix));
}

} // namespace db
