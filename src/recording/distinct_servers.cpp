#include "recording/distinct_servers.h"

#include <cctype>
#include <string>
#include <unordered_map>

#include "config/rfid_server.h"

namespace recording {

namespace {

// Equal for two records exactly when IsSameServer holds: the host's letters folded byte by
// byte as strcasecmp folds them, and the port.
std::string SameServerKey(const RfidServer& server) {
    std::string key = server.host;
    for (char& c : key) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    key.push_back('\0');
    key.append(std::to_string(server.port));
    return key;
}

} // namespace

std::vector<RfidServer*> OnePerServer(const std::vector<RfidServer*>& servers) {
    std::vector<RfidServer*> distinct;
    // Where each server's record is kept: one look-up per record, since a configuration
    // of tens of thousands of servers would otherwise take seconds at every start.
    std::unordered_map<std::string, std::size_t> keptAt;
    keptAt.reserve(servers.size());
    for (RfidServer* server : servers) {
        const auto [at, fresh] = keptAt.emplace(SameServerKey(*server), distinct.size());
        if (fresh) {
            distinct.push_back(server);
        } else if (RfidServer*& kept = distinct[at->second]; kept->disabled && !server->disabled) {
            kept = server;
        }
    }
    return distinct;
}

void LinkToKeptRecorders(const std::vector<RfidServer*>& servers) {
    std::unordered_map<std::string, CDeviceRecorder*> recorderOf;
    for (const RfidServer* server : servers) {
        if (server->recorder) {
            recorderOf.emplace(SameServerKey(*server), server->recorder);
        }
    }
    for (RfidServer* server : servers) {
        if (!server->recorder) {
            const auto found = recorderOf.find(SameServerKey(*server));
            server->recorder = found == recorderOf.end() ? nullptr : found->second;
        }
    }
}

} // namespace recording
