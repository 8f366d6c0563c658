/*
 * Collects data source names over successive Mark calls, so that a later call can report a name
 * that was added in between.
 */
#include "datasource/data_source_snapshot.h"

#include <sqlext.h>

void CDataSourceSnapshot::Mark(int detectNew) {
    db::EnumerateDataSources(environment, SQL_FETCH_FIRST,
                             [&](const std::string& name, const std::string&) {
                                 // If several names are new, the last one enumerated remains in
                                 // newestName.
                                 if (detectNew == 1 && names.count(name) == 0) {
                                     newestName = name;
                                 }
                                 names.insert(name);
                                 return true;
                             });
}
