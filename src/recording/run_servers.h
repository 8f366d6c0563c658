// CRunServers: the RFID servers of one recording run. It makes their recorders (which
// recorderList owns from then on) and finds them by the records their connections deliver
// (CServerDirectory), holds back the servers beyond the connection budget, starts the
// recorders a slice at a time (CStartQueue), marks their status changes for the tick
// (CStatusNotices), gives them the DeviceIDs of a registration (a server the database
// refuses is not recorded), and remembers the connections whose event could be held
// nowhere, so that their buffer is not acknowledged.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "config/rfid_server.h"
#include "db/registration_result.h"
#include "platform/messages.h"
#include "recording/connection_budget.h"
#include "recording/server_directory.h"
#include "recording/start_queue.h"
#include "recording/status_notices.h"

class CRfidServerConnection;

namespace recording {

class CRunServers {
public:
    // Before a run: no server, nothing registered.
    void Reset();
    // Makes the recorder of every server, and holds back the enabled servers beyond budget;
    // the message about them, empty when none was held back.
    std::string Begin(const std::vector<RfidServer*>& servers, const CConnectionBudget& budget);

    CServerDirectory& Directory() { return directory; }
    const CServerDirectory& Directory() const { return directory; }
    // The records of the servers for registration, in their order.
    std::vector<RfidServer> Records() const;
    // The DeviceIDs of result given to the servers and their connections; a refused server
    // is held so, stopped, noted for the status column and logged.
    void ApplyRegistration(const DeviceRegistrationResult& result);
    // The servers have their DeviceIDs (the database was reached in this run).
    bool Registered() const { return registered; }

    // Starts the recorders that are not held back, with window: the first slice now.
    void StartAll(platform::CMsgTarget* window);
    // The next slice of the start, on a tick.
    void ContinueStart();
    // Forgets the recorders still waiting to start (they are about to be destroyed).
    void EndStart() { startQueue.Clear(); }
    std::size_t WaitingToStart() const { return startQueue.Waiting(); }

    CStatusNotices& Notices() { return statusNotices; }
    const CStatusNotices& Notices() const { return statusNotices; }

    // An event of connection could be held nowhere: its buffer must not be acknowledged.
    void MarkUndurable(const CRfidServerConnection* connection);
    // Whether connection lost an event since the last call.
    bool TakeUndurable(const CRfidServerConnection& connection);

private:
    CServerDirectory directory;
    CStartQueue startQueue;
    CStatusNotices statusNotices;
    std::unordered_set<const CRfidServerConnection*> undurable;
    bool registered = false;
};

} // namespace recording
