#include "db/registration_plan.h"

#include <string>
#include <unordered_map>
#include <utility>

#include "config/rfid_server.h"

namespace {

bool Differs(const DeviceRow& stored, const DeviceRow& wanted) {
    return stored.eventClassNull || stored.descriptionNull ||
           stored.eventClass != wanted.eventClass || stored.description != wanted.description;
}

// A row that exists, and what this run wants it to hold.
struct Found {
    const DeviceRow* stored;
    DeviceRow wanted;
};

} // namespace

RegistrationPlan PlanRegistration(const CDeviceRows& rows,
                                  const std::vector<const RfidServer*>& servers) {
    RegistrationPlan plan;
    plan.ids.reserve(servers.size());
    std::vector<Found> found;
    // Where a server of this run went: into plan.inserts (new) or found.
    struct Placed {
        bool inserted;
        std::size_t index;
    };
    // Keyed by views of the servers' own host texts, which outlive the plan's making.
    std::unordered_map<DeviceKey, Placed, DeviceKeyHash> placed;
    placed.reserve(servers.size());
    int nextId = rows.LargestId();
    for (const RfidServer* server : servers) {
        DeviceRow wanted;
        wanted.host = server->host;
        wanted.port = server->port;
        wanted.eventClass.assign(1, RfidServer::EventClassLetter(server->eventClass));
        wanted.description = server->comment;
        const DeviceKey key{server->host, wanted.port};
        if (const auto earlier = placed.find(key); earlier != placed.end()) {
            DeviceRow& row = earlier->second.inserted ? plan.inserts[earlier->second.index]
                                                      : found[earlier->second.index].wanted;
            row.eventClass = std::move(wanted.eventClass);
            row.description = std::move(wanted.description);
            plan.ids.push_back(row.id);
            continue;
        }
        if (const DeviceRow* stored = rows.Find(wanted.host, wanted.port)) {
            wanted.id = stored->id;
            plan.ids.push_back(wanted.id);
            placed.emplace(key, Placed{false, found.size()});
            found.push_back({stored, std::move(wanted)});
            continue;
        }
        wanted.id = ++nextId;
        plan.ids.push_back(wanted.id);
        placed.emplace(key, Placed{true, plan.inserts.size()});
        plan.inserts.push_back(std::move(wanted));
    }
    // Rows that already hold what the configuration says are left alone.
    for (Found& f : found) {
        if (Differs(*f.stored, f.wanted)) {
            plan.updates.push_back(std::move(f.wanted));
        }
    }
    return plan;
}
