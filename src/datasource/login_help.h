// What the login offers beyond the settings: the data source's own user name for an empty
// user-name box, and where a password can go when the server asked for one in vain.
#pragma once

#include <string>

namespace db {

// The user name that the data source's entry names (UID, Username or User, letter case
// ignored), the user's odbc.ini before the system's; empty when it names none.
std::string DataSourceUserName(const std::string& dataSourceName);

// message with a hint on ~/.pgpass and the login option appended when it is the
// PostgreSQL driver's "no password supplied"; otherwise unchanged.
std::string WithPasswordHint(const std::string& message);

} // namespace db
