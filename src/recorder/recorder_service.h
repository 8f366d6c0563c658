// veltrana-recorder's run: records one configuration file into the data source of the
// user's settings, exactly as the desktop program's recording does (journal, reconnect,
// grouped commits, registration), until a termination signal ends it. It claims the
// configuration (one recorder per configuration), answers status queries on its local
// socket and keeps the service manager informed.
#pragma once

#include <QTimer>

#include <memory>
#include <string>

#include "config/ostrel_doc.h"
#include "recorder/service_manager.h"
#include "recorder/status_socket.h"
#include "recording/recording_claim.h"
#include "recording/recording_session.h"

namespace recorder {

class CRecorderService {
public:
    // How often STATUS= is brought up to date.
    static constexpr int kStatusIntervalMs = 1000;

    CRecorderService();
    ~CRecorderService();

    // 0 after a signal ended the recording, 1 when it could not start.
    int Run(const std::string& configurationPath);

private:
    bool ClaimConfiguration();
    bool StartRecording();
    void StopRecording();
    std::vector<RfidServer*> Records();
    void OnDatabaseState(unsigned stringId, int waiting);

    std::string configuration;
    COstrelDoc document;
    CRecordingSession session;
    CServiceManager manager;
    CStatusServer statusServer;
    recording::CRecordingClaim instanceClaim;
    QTimer statusTimer;
    unsigned loggedState = 0;
};

} // namespace recorder
