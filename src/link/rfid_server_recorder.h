// CRfidServerRecorder: the recorder of one RFID server; owns the connection to it and turns
// the connection's state and counts into the status text of the device list.
#pragma once

#include "link/device_recorder.h"
#include "link/rfid_server_connection.h"

class CRfidServerRecorder : public CDeviceRecorder {
public:
    // deviceId: the DeviceID registered for the server (-1 when the registration failed).
    CRfidServerRecorder(const RfidServer& server, int deviceId);
    ~CRfidServerRecorder() override;

    // Starts the connection with this recorder as its owner, unless the server is disabled
    // or held back beyond the descriptor budget.
    void Start(platform::CMsgTarget* window) override;
    // Closes the connection for good (state 2, no reconnection).
    void Stop() override;
    const std::string& GetStatusText() override;
    // The status text for a snapshot of the connection, with this recorder's settings.
    const std::string& StatusText(const ConnectionStatus& c);

    CRfidServerConnection connection;

private:
    void SetText(unsigned stringId);
    void SetCounts(unsigned stringId, int first, int second, int third);
};
