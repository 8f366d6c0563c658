/*
 * Holds the servers of a run from the making of their recorders to their start. Begin creates the
 * recorders and the directory, Records lists the directory for registration, and ApplyRegistration
 * brings the device ids back by position, so the directory must keep its order in between.
 * StartAll and ContinueStart then work through the start queue in slices.
 */
#include "recording/run_servers.h"

#include <QString>

#include <cstdio>

#include "link/device_recorder.h"
#include "link/rfid_server_connection.h"
#include "link/rfid_server_recorder.h"
#include "res/filled_text.h"
#include "res/strings.h"

namespace recording {

// The recorders themselves are not destroyed here. The undurable marks are bare addresses, which a
// connection of the next run could reuse, so they must not outlast the run.
void CRunServers::Reset() {
    directory.Clear();
    startQueue.Clear();
    undurable.clear();
    registered = false;
}

std::string CRunServers::Begin(const std::vector<RfidServer*>& servers,
                               const CConnectionBudget& budget) {
    for (RfidServer* server : servers) {
        // The recorder puts itself into recorderList, which owns it from here on.
        auto* recorder = new CRfidServerRecorder(*server, -1);
        server->recorder = recorder;
        directory.Add(*server, -1, recorder->connection);
    }
    std::size_t enabled = 0;
    // Runs after the loop, once each server has its recorder; with none held back Begin returns an
    // empty string, meaning no message.
    const std::size_t heldBack = budget.HoldBack(servers, enabled);
    statusNotices.Reset(recorderList);
    return heldBack ? budget.Message(heldBack, enabled) : std::string();
}

std::vector<RfidServer> CRunServers::Records() const {
    std::vector<RfidServer> records;
    records.reserve(directory.Size());
    for (std::size_t i = 0; i < directory.Size(); ++i) {
        const RecordedServer& server = directory.At(i);
        records.push_back(
            ServerRecord(server.host, server.port, server.eventClass, server.comment));
    }
    return records;
}

void CRunServers::ApplyRegistration(const DeviceRegistrationResult& result) {
    for (const RefusedServer& refused : result.refused) {
        // Its events would have no DeviceID: the server is not recorded, the others are.
        const QString host = QString::fromStdString(refused.host);
        for (CDeviceRecorder* recorder = recorderList; recorder; recorder = recorder->next) {
            // The search goes on after a match, so each recorder with this port and host is
            // stopped; "Gate" and "gate" count as the same host.
            if (recorder->configuration.port == refused.port &&
                host.compare(QString::fromStdString(recorder->configuration.host),
                             Qt::CaseInsensitive) == 0) {
                recorder->SetHold(CDeviceRecorder::Hold::Refused);
                recorder->Stop();
                statusNotices.Note(recorder);
            }
        }
        std::fprintf(stderr, "Veltrana: %s\n",
                     res::Filled(res::LoadStr(res::str::ServerRefusedLog),
                                 {refused.host, std::to_string(refused.port), refused.reason})
                         .c_str());
    }
    const std::vector<int>& deviceIds = result.ids;
    // Ids belong to servers by index, and the shorter list ends the loop: with three servers and
    // two ids the third keeps the id it had.
    for (std::size_t i = 0; i < directory.Size() && i < deviceIds.size(); ++i) {
        directory.SetDeviceId(i, deviceIds[i]);
        // The directory takes the id even for an entry without a connection.
        if (const RecordedServer& server = directory.At(i); server.connection) {
            server.connection->SetDeviceId(deviceIds[i]);
        }
    }
    registered = true;
}

void CRunServers::StartAll(platform::CMsgTarget* window) {
    startQueue.Begin(recorderList, window);
    // The first slice runs at once; the rest of the queue needs repeated calls of ContinueStart.
    startQueue.RunSlice();
}

void CRunServers::ContinueStart() {
    if (startQueue.Pending()) {
        startQueue.RunSlice();
    }
}

void CRunServers::MarkUndurable(const CRfidServerConnection* connection) {
    undurable.insert(connection);
}

bool CRunServers::TakeUndurable(const CRfidServerConnection& connection) {
    // Erasing tests and clears the mark in one step, so a connection marked twice still gives true
    // only once.
    return undurable.erase(&connection) > 0;
}

} // namespace recording
