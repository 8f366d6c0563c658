// The SQLite3 driver makes a data source's database file at the first connection, with
// the mode that the umask leaves (0644, or 0666 under umask 000), though it holds every
// event and server of the recording. A missing file is made here first, empty and with
// mode 0600: SQLite takes an empty file for a new database and gives its journal files
// the database file's mode.
#pragma once

#include <string>

namespace db {

// Creates the missing database file of the SQLite3 data source dataSourceName; nothing
// for other drivers, a file that exists, or a folder that does not.
void CreatePrivateDatabaseFile(const std::string& dataSourceName);

// The data source that a connection string of the form "DSN=name" names; empty for
// any other connection string.
std::string PlainDataSourceName(const std::string& connectionString);

} // namespace db
