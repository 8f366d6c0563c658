// Before the recorder records into the data source of its settings: the data source
// exists (the program's default one is made when it is missing), the journal's folder
// can be written, and so can the folder of an SQLite3 file. A failure is logged at error
// priority with the path and the system's reason.
#pragma once

#include <string>

namespace recorder {

// 0 when recording into dataSourceName can begin; else the exit status (start_checks.h).
int CheckDataSource(const std::string& dataSourceName);

} // namespace recorder
