#include "ui/same_server.h"

#include <algorithm>

#include "config/rfid_server.h"
#include "platform/framework_texts.h"
#include "platform/message_box.h"
#include "res/strings.h"

namespace ui {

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

const RfidServer* FirstListedTwice(const std::vector<std::unique_ptr<RfidServer>>& servers,
                                   const std::vector<RfidServer*>& changed) {
    for (const RfidServer* server : changed) {
        for (const auto& other : servers) {
            if (other.get() != server && other->IsSameServer(*server)) {
                return server;
            }
        }
    }
    return nullptr;
}

void WarnWhenListedTwice(const std::vector<std::unique_ptr<RfidServer>>& servers,
                         const std::vector<RfidServer*>& changed) {
    const RfidServer* twice = FirstListedTwice(servers, changed);
    if (!twice) {
        return;
    }
    const std::string address = twice->host + ":" + std::to_string(twice->port);
    platform::ShowMessageBox(platform::MB_OK | platform::MB_ICONWARNING,
                             platform::FillIn(res::LoadStr(res::str::ServerListedTwice), address));
}

} // namespace ui
