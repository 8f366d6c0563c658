/*
 * Matches two server lists by IsSameServer, in both directions, and counts the differences;
 * positions in the lists are not compared.
 */
#include "recorder/server_changes.h"

#include <algorithm>

namespace recorder {

namespace {

COstrelDoc::ServerList::const_iterator Find(const COstrelDoc::ServerList& list,
                                            const RfidServer& server) {
    return std::find_if(list.begin(), list.end(),
                        [&](const auto& s) { return s->IsSameServer(server); });
}

} // namespace

ServerChanges CompareServers(const COstrelDoc::ServerList& now,
                             const COstrelDoc::ServerList& next) {
    ServerChanges changes;
    for (const auto& server : next) {
        const auto before = Find(now, *server);
        if (before == now.end()) {
            ++changes.added;
        } else if (RfidServer(**before).FormatLine() != RfidServer(*server).FormatLine()) {
            // Compared in the file's line form: every setting that the file holds.
            ++changes.changed;
        }
    }
    // The first pass walks only next and cannot see servers missing there. With A, B now and B, C
    // next, it counts C as added; this pass counts A as removed.
    for (const auto& server : now) {
        changes.removed += Find(next, *server) == next.end() ? 1 : 0;
    }
    return changes;
}

} // namespace recorder
