// The set of data source names at one moment, to find out afterwards under which name a
// setup saved its data source.
#pragma once

#include <set>
#include <string>

#include "datasource/data_source_list.h"

class CDataSourceSnapshot {
public:
    void Clear() { names.clear(); }
    // Adds every current data source name to the set; with detectNew 1, a name not yet in
    // the set becomes newestName (of several new ones, the last enumerated).
    void Mark(int detectNew);

    std::string newestName;

private:
    db::COdbcEnvironment environment;
    std::set<std::string> names;
};
