/*
 * Looks a data source up by name through EnumerateDataSources and keeps its driver and scope in
 * the object for the caller.
 */
#include "datasource/data_source_choice.h"

#include <sqlext.h>

#include "datasource/data_source_list.h"

int CDataSourceChoice::FindDataSource(const std::string& name) {
    const db::COdbcEnvironment environment;
    // User data sources come first, so a name present in both scopes is reported as the user's.
    // Without a match, driver and systemWide keep their former values.
    for (const auto& [first, scope] :
         {std::pair{SQL_FETCH_FIRST_USER, 0}, std::pair{SQL_FETCH_FIRST_SYSTEM, 1}}) {
        bool found = false;
        db::EnumerateDataSources(environment, first,
                                 [&](const std::string& entry, const std::string& description) {
                                     if (entry != name) {
                                         return true;
                                     }
                                     driver = description;
                                     systemWide = scope;
                                     found = true;
                                     return false;
                                 });
        if (found) {
            return 1;
        }
    }
    return 0;
}
