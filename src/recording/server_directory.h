// CServerDirectory: the servers of one recording run, found by the address of the record
// a connection delivers (it lies in that connection's receive buffer) and by host and
// port, with the DeviceID the database gave them.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class CRfidServerConnection;
class RfidServer;

namespace recording {

struct RecordedServer {
    std::string host;
    int port = 0;
    int eventClass = 0;
    std::string comment;
    int deviceId = -1;
    CRfidServerConnection* connection = nullptr;
};

class CServerDirectory {
public:
    void Clear();
    void Add(const RfidServer& server, int deviceId, CRfidServerConnection& connection);
    // The servers in the order they were added.
    std::size_t Size() const { return servers.size(); }
    const RecordedServer& At(std::size_t index) const { return servers[index]; }
    // The DeviceID the database gave the server at index (also for its host and port).
    void SetDeviceId(std::size_t index, int deviceId);
    // The server whose connection holds record right now, or null.
    const RecordedServer* ByRecord(const void* record) const;
    // The first server registered with deviceId, or null.
    const RecordedServer* ByDeviceId(int deviceId) const;
    // The DeviceID known for host (any case) and port; false when none is known.
    bool FindDeviceId(const std::string& host, int port, int& deviceId) const;
    void RememberDeviceId(const std::string& host, int port, int deviceId);

private:
    static std::string Key(const std::string& host, int port);

    std::vector<RecordedServer> servers;
    std::unordered_map<const void*, std::size_t> byRecord;
    std::unordered_map<std::string, int> deviceIds;
};

// The record of a server that registration takes, from what the journal and the directory
// know of it.
RfidServer ServerRecord(const std::string& host, int port, int eventClass,
                        const std::string& comment);
// Pointers to records, as registration takes them.
std::vector<const RfidServer*> RecordPointers(const std::vector<RfidServer>& records);

} // namespace recording
