// Which database system stands behind a connection, from the driver's SQL_DBMS_NAME:
// the registration of servers takes its lock the way each system offers.
#pragma once

#include <string>

class COdbcConnection;

namespace db {

enum class DbmsKind { PostgreSql, Sqlite, Other };

// SQL_DBMS_NAME of the open connection; empty when the driver does not answer.
std::string DbmsName(COdbcConnection& connection);

DbmsKind DbmsKindOf(COdbcConnection& connection);

} // namespace db
