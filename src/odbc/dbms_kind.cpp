/*
 * Asks the driver of an open connection for its database system's name and maps it to a kind. The
 * comparison is exact, letter case included; other names and a failed query give Other.
 */
#include "odbc/dbms_kind.h"

#include "odbc/odbc_connection.h"

namespace {

constexpr SQLSMALLINT kDbmsNameBytes = 265;

} // namespace

namespace db {

std::string DbmsName(COdbcConnection& connection) {
    SQLCHAR name[kDbmsNameBytes] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN got =
        SQLGetInfo(connection.GetConnectionHandle(), SQL_DBMS_NAME, name, kDbmsNameBytes, &length);
    // Success with info still delivers a name.
    if (got != SQL_SUCCESS && got != SQL_SUCCESS_WITH_INFO) {
        return {};
    }
    return reinterpret_cast<const char*>(name);
}

DbmsKind DbmsKindOf(COdbcConnection& connection) {
    const std::string name = DbmsName(connection);
    if (name == "PostgreSQL") {
        return DbmsKind::PostgreSql;
    }
    if (name == "SQLite") {
        return DbmsKind::Sqlite;
    }
    return DbmsKind::Other;
}

} // namespace db
