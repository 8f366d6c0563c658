#include "recording/server_directory.h"

#include <QString>

#include "config/rfid_server.h"
#include "link/rfid_server_connection.h"

namespace recording {

std::string CServerDirectory::Key(const std::string& host, int port) {
    return QString::fromStdString(host).toLower().toStdString() + '\n' + std::to_string(port);
}

void CServerDirectory::Clear() {
    servers.clear();
    byRecord.clear();
    deviceIds.clear();
}

void CServerDirectory::Add(const RfidServer& server, int deviceId,
                           CRfidServerConnection& connection) {
    byRecord[&connection.Record()] = servers.size();
    servers.push_back(
        {server.host, server.port, server.eventClass, server.comment, deviceId, &connection});
    deviceIds.emplace(Key(server.host, server.port), deviceId);
}

void CServerDirectory::SetDeviceId(std::size_t index, int deviceId) {
    RecordedServer& server = servers[index];
    server.deviceId = deviceId;
    // Servers of the same host and port share their row: the first DeviceID known stays.
    int& known = deviceIds[Key(server.host, server.port)];
    if (known == -1) {
        known = deviceId;
    }
}

const RecordedServer* CServerDirectory::ByRecord(const void* record) const {
    const auto it = byRecord.find(record);
    return it == byRecord.end() ? nullptr : &servers[it->second];
}

const RecordedServer* CServerDirectory::ByDeviceId(int deviceId) const {
    for (const RecordedServer& server : servers) {
        if (server.deviceId == deviceId) {
            return &server;
        }
    }
    return nullptr;
}

bool CServerDirectory::FindDeviceId(const std::string& host, int port, int& deviceId) const {
    const auto it = deviceIds.find(Key(host, port));
    if (it == deviceIds.end()) {
        return false;
    }
    deviceId = it->second;
    return true;
}

void CServerDirectory::RememberDeviceId(const std::string& host, int port, int deviceId) {
    deviceIds[Key(host, port)] = deviceId;
}

} // namespace recording
