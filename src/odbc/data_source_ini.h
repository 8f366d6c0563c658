// Data sources in the ODBC ini files (the user's odbc.ini or the system's), written and
// read with the installer's own functions.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace db {

// keyword=value entries of a data source, in their order.
using DataSourceAttributes = std::vector<std::pair<std::string, std::string>>;

// Writes the data source name with its driver and attributes into the user's (systemWide
// 0) or the system's odbc.ini, replacing a data source of that name in that file. Keywords
// that would break the ini file are left out, line breaks in values become blanks. The
// user's odbc.ini is left readable by its owner alone (see KeepUserOdbcIniPrivate) and is
// not written when that fails. 1 on success.
int WriteDataSource(const std::string& name, const std::string& driver,
                    const DataSourceAttributes& attributes, int systemWide);

// Removes the data source from the user's or the system's odbc.ini; 1 on success. The
// user's file is left readable by its owner alone where possible.
int RemoveDataSource(const std::string& name, int systemWide);

// The attributes of an existing data source in that scope, without "Driver"; empty when
// there is none.
DataSourceAttributes ReadDataSourceAttributes(const std::string& name, int systemWide);

// The value of keyword (letter case ignored; "Driver" too) of the data source, looked up
// as the driver manager does: the user's odbc.ini first, then the system's. Empty when
// neither has it.
std::string ReadDataSourceValue(const std::string& name, const std::string& keyword);

// Sets the value of keyword (letter case ignored), appending it when it is missing.
void SetAttribute(DataSourceAttributes& attributes, const std::string& keyword,
                  const std::string& value);

} // namespace db
