// The user's odbc.ini, which may hold database passwords: kept readable by its owner alone.
#pragma once

#include <string>

namespace db {

// The file in which the installer keeps the user's data sources: $ODBCINI, else
// .odbc.ini in the home folder of the user's account.
std::string UserOdbcIniPath();

// Readies the user's odbc.ini for the installer, which rewrites it in place and keeps its
// mode: a missing file is created empty with mode 0600, an existing one loses every
// permission of group and others (stricter owner permissions stay). false when that is
// not possible.
bool KeepUserOdbcIniPrivate();

} // namespace db
