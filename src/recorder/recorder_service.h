// veltrana-recorder's run: records one configuration file into the data source of the
// user's settings, exactly as the desktop program's recording does (journal, reconnect,
// grouped commits, registration), until a termination signal ends it. It claims the
// configuration (one recorder per configuration), answers status queries on its local
// socket, serves its metrics when asked to, keeps the service manager informed, logs
// the changes of the database and the servers, and reads the configuration again on
// SIGHUP.
#pragma once

#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "config/ostrel_doc.h"
#include "recorder/database_watch.h"
#include "recorder/metrics_endpoint.h"
#include "recorder/recorder_figures.h"
#include "recorder/server_watch.h"
#include "recorder/service_manager.h"
#include "recorder/status_socket.h"
#include "recorder/store_latency.h"
#include "recording/recording_claim.h"
#include "recording/recording_session.h"

namespace recorder {

class CRecorderService {
public:
    // How often STATUS= and the log of server changes are brought up to date.
    static constexpr int kStatusIntervalMs = 1000;

    CRecorderService();
    ~CRecorderService();

    // Serve the metrics on address from the start of recording on.
    void ServeMetricsOn(const MetricsAddress& address) { metricsAddress = address; }

    // 0 after a signal ended the recording; kExitConfiguration or kExitFailure (see
    // start_checks.h) when it could not start, kExitFailure also when a reload could not
    // start it again.
    int Run(const std::string& configurationPath);
    // Reads the configuration again and records what it lists now (SIGHUP).
    void Reload();

    RecorderFigures Figures();

private:
    int CheckConfiguration();
    bool OpenConfiguration(COstrelDoc& into);
    bool ClaimConfiguration();
    bool StartRecording();
    void StopRecording();
    std::vector<RfidServer*> Records();
    void OnDatabaseState(unsigned stringId, int waiting);
    void OnStatusTick();
    void ObserveDatabase();

    std::string configuration;
    std::unique_ptr<COstrelDoc> document;
    CRecordingSession session;
    CServiceManager manager;
    CStatusServer statusServer;
    recording::CRecordingClaim instanceClaim;
    QTimer statusTimer;
    unsigned loggedState = 0;
    std::optional<MetricsAddress> metricsAddress;
    CMetricsEndpoint metrics;
    CDatabaseWatch database;
    CServerWatch serverWatch;
    CStoreLatency storeLatency;
    // What the runs before the last reload counted.
    RecordedEventTotals earlierRuns;
    long rejectedEarlier = 0;
    long earlierAttempts = 0;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

} // namespace recorder
