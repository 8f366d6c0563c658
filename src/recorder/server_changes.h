// What a configuration read again changes in the list of servers being recorded.
#pragma once

#include "config/ostrel_doc.h"

namespace recorder {

struct ServerChanges {
    int added = 0;
    int removed = 0;
    // The same server (host and port) with another setting: password, class, comment...
    int changed = 0;
    bool Any() const { return added + removed + changed > 0; }
};

ServerChanges CompareServers(const COstrelDoc::ServerList& now, const COstrelDoc::ServerList& next);

} // namespace recorder
