// The program's default data source "Q&Z RFID Tag Database": an SQLite3 file in the
// user's data folder, created at start when the settings name it and it does not exist,
// so that a program installed without any set-up records at once.
#pragma once

#include <string>

namespace db {

// Creates the user's data source dataSourceName with the SQLite3 driver and the file
// DefaultDatabaseFile(dataSourceName) ("Q_Z RFID Tag Database.db" in the user's data
// folder) when it is the default name, no data source of that name exists
// and the driver is installed. True when it was created.
bool CreateDefaultDataSourceIfMissing(const std::string& dataSourceName);

} // namespace db
