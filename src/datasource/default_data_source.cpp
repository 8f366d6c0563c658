/*
 * Creates the SQLite data source a fresh installation needs, after checking the wanted name, the
 * existing data sources and the installed drivers.
 */
#include "datasource/default_data_source.h"

#include <algorithm>
#include <vector>

#include "datasource/data_source_config.h"
#include "datasource/data_source_list.h"
#include "datasource/database_settings.h"
#include "odbc/data_source_ini.h"

namespace db {

namespace {

constexpr const char* kSqliteDriver = "SQLite3";
constexpr const char* kDescription = "Veltrana events";

// The comparison is exact, so a name that differs only in case counts as missing.
bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

bool CreateDefaultDataSourceIfMissing(const std::string& dataSourceName) {
    // The name is compared first, so for a data source of the user's own choosing neither list is
    // fetched.
    if (dataSourceName != kDefaultDataSourceName ||
        Contains(ListDataSourceNames(), dataSourceName) ||
        !Contains(ListInstalledDrivers(), kSqliteDriver)) {
        return false;
    }
    return WriteDataSource(
               dataSourceName, kSqliteDriver,
               {{"Description", kDescription}, {"Database", DefaultDatabaseFile(dataSourceName)}},
               0) == 1;
}

} // namespace db
