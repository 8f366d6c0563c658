// The libpq connection parameters of a psqlODBC data source, read from odbc.ini as the
// driver manager finds it (the user's file before the system's): the server, port,
// database, user, password and SSL mode of the data source, then its own libpq options
// (pqopt), which win as they do in psqlODBC, then the bounds on the waits that every
// connection of the program gets (odbc/bounded_waits.h). A password that the data source
// does not hold is left to libpq, which reads ~/.pgpass itself.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace db {

// keyword=value pairs for PQconnectdbParams, in order; a later keyword wins.
using PgConnectParameters = std::vector<std::pair<std::string, std::string>>;

// Seconds that a connect may take, as the ODBC connections' login timeout.
constexpr int kPgConnectTimeoutSeconds = 5;

// The parameters of the data source; userName (with password) replaces the data source's
// user when it is not empty, as a login does. Entries the data source leaves empty are
// not given.
PgConnectParameters PgParametersOfDataSource(const std::string& dataSourceName,
                                             const std::string& userName = {},
                                             const std::string& password = {});

// The keyword=value options of a libpq option text (space-separated, values in single
// quotes may hold blanks, a backslash takes the next character as it is).
PgConnectParameters ParsePgOptions(const std::string& options);

} // namespace db
