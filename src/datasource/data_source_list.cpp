/*
 * Asks the ODBC driver manager for its data sources and drivers. An environment handle lives as
 * long as its COdbcEnvironment object, and enumeration passes each entry to a visitor that can end
 * it early. If no handle could be allocated, the enumeration visits nothing, so callers see an
 * empty list rather than an error.
 */
#include "datasource/data_source_list.h"

#include <odbcinst.h>
#include <sqlext.h>

namespace db {

namespace {

constexpr SQLSMALLINT kNameBytes = 80;
constexpr SQLSMALLINT kDescriptionBytes = 200;
constexpr WORD kDriverListBytes = 20000;

} // namespace

COdbcEnvironment::COdbcEnvironment() {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle))) {
        handle = SQL_NULL_HENV;
        return;
    }
    // The version has to be declared before the environment is used further; the driver manager
    // otherwise answers with a sequence error.
    SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                  SQL_IS_INTEGER);
}

COdbcEnvironment::~COdbcEnvironment() {
    if (handle != SQL_NULL_HENV) {
        SQLFreeHandle(SQL_HANDLE_ENV, handle);
    }
}

void EnumerateDataSources(const COdbcEnvironment& environment, unsigned short firstDirection,
                          const DataSourceVisitor& visit) {
    if (environment.Handle() == SQL_NULL_HENV) {
        return;
    }
    SQLCHAR name[kNameBytes];
    SQLCHAR description[kDescriptionBytes];
    SQLSMALLINT nameLength = 0, descriptionLength = 0;
    SQLUSMALLINT direction = firstDirection;
    while (
        SQL_SUCCEEDED(SQLDataSources(environment.Handle(), direction, name, kNameBytes, &nameLength,
                                     description, kDescriptionBytes, &descriptionLength))) {
        // Only the first call may use firstDirection; repeating it would deliver the first entry
        // again and again.
        direction = SQL_FETCH_NEXT;
        if (!visit(reinterpret_cast<const char*>(name),
                   reinterpret_cast<const char*>(description))) {
            break;
        }
    }
}

std::vector<std::string> ListDataSourceNames() {
    const COdbcEnvironment environment;
    std::vector<std::string> names;
    EnumerateDataSources(environment, SQL_FETCH_FIRST,
                         [&](const std::string& name, const std::string&) {
                             names.push_back(name);
                             return true;
                         });
    return names;
}

std::vector<std::string> ListInstalledDrivers() {
    std::vector<char> buffer(kDriverListBytes, '\0');
    WORD used = 0;
    std::vector<std::string> drivers;
    if (!SQLGetInstalledDrivers(buffer.data(), kDriverListBytes, &used)) {
        return drivers;
    }
    // Guarantees an end for the last string, even if the list fills the whole buffer.
    buffer.back() = '\0';
    // The names stand one behind the other, each ended by NUL, with an empty one at the end. For
    // "A", NUL, "BC", NUL, NUL the steps are 2 and 3 bytes, and the loop stops at offset 5.
    for (const char* entry = buffer.data(); entry < buffer.data() + buffer.size() && *entry;) {
        drivers.emplace_back(entry);
        entry += drivers.back().size() + 1;
    }
    return drivers;
}

} // namespace db
