#include "recording/distinct_servers.h"

#include <algorithm>

#include "config/rfid_server.h"

namespace recording {

std::vector<RfidServer*> OnePerServer(const std::vector<RfidServer*>& servers) {
    std::vector<RfidServer*> distinct;
    for (RfidServer* server : servers) {
        auto same = std::find_if(distinct.begin(), distinct.end(), [server](RfidServer* kept) {
            return kept->IsSameServer(*server);
        });
        if (same == distinct.end()) {
            distinct.push_back(server);
        } else if ((*same)->disabled && !server->disabled) {
            *same = server;
        }
    }
    return distinct;
}

} // namespace recording
