#include "recorder/recorder_service.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

#include "config/password_exposure.h"
#include "db/database_settings.h"
#include "db/default_data_source.h"
#include "platform/profile.h"
#include "platform/termination_signals.h"
#include "recorder/recorder_status.h"
#include "recorder/service_log.h"
#include "recording/recording_claim.h"
#include "res/filled_text.h"
#include "res/strings.h"

namespace recorder {

CRecorderService::CRecorderService() {
    session.SetHooks({
        .showDatabaseState = [this](unsigned id, int waiting) { OnDatabaseState(id, waiting); },
        // A signal during a long registration at the start ends it rather than waiting for it.
        .stopRequested = [] { return platform::PollTerminationSignal(); },
    });
    statusTimer.setInterval(kStatusIntervalMs);
    QObject::connect(&statusTimer, &QTimer::timeout,
                     [this] { manager.Status(ServiceStatusText(session)); });
}

CRecorderService::~CRecorderService() = default;

int CRecorderService::Run(const std::string& configurationPath) {
    configuration = recording::CanonicalConfigurationPath(configurationPath);
    if (!ClaimConfiguration()) {
        return 1;
    }
    // A file that cannot be read has said why through the log.
    if (!document.OnOpenDocument(configuration)) {
        return 1;
    }
    if (config::PasswordsReadableByOthers(configuration, document.servers)) {
        LogLine(kLogWarning, res::Filled(res::LoadStr(res::str::PasswordsReadableByOthers),
                                         {configuration, configuration}));
    }
    if (!StartRecording()) {
        return 1;
    }
    const std::string socketPath = StatusSocketPath(configuration);
    if (!socketPath.empty() &&
        !statusServer.Listen(socketPath, [this] { return StatusJson(session, configuration); })) {
        LogLine(kLogWarning, res::Filled(res::LoadStr(res::str::RecorderNoStatusSocket),
                                         {socketPath, std::strerror(errno)}));
    }
    LogLine(kLogInfo, res::Filled(res::LoadStr(res::str::RecorderRecords),
                                  {configuration, session.DatabaseSettings().dataSourceName}));
    manager.Ready(ServiceStatusText(session));
    statusTimer.start();
    // A signal that came during the start ends the program without the loop.
    if (!platform::TerminationRequested()) {
        QCoreApplication::exec();
    }
    manager.Stopping();
    StopRecording();
    LogLine(kLogInfo, res::LoadStr(res::str::RecorderStopped));
    return 0;
}

bool CRecorderService::ClaimConfiguration() {
    const std::string lockPath = RecorderLockPath(configuration);
    if (lockPath.empty()) {
        LogLine(kLogWarning, res::LoadStr(res::str::RecorderNoRuntimeFolder));
        return true;
    }
    if (!instanceClaim.ClaimFile(lockPath)) {
        LogLine(kLogError,
                res::Filled(res::LoadStr(res::str::RecorderAlreadyRuns), {configuration}));
        return false;
    }
    return true;
}

bool CRecorderService::StartRecording() {
    db::CreateDefaultDataSourceIfMissing(
        platform::GetProfileString(db::kSettingsSection, "DataSource", db::kDefaultDataSourceName));
    session.LoadDatabaseSettings();
    // Nobody is there to type a login: it comes from ~/.pgpass or the data source.
    session.DatabaseSettings().quickConnect = 1;
    session.MarkUnattendedStart();
    return session.Start(Records(), configuration) == 1;
}

void CRecorderService::StopRecording() {
    statusTimer.stop();
    statusServer.Close();
    if (session.IsRunning()) {
        // Stores what waits for its transaction and flushes the journal.
        session.Stop(Records());
    }
}

std::vector<RfidServer*> CRecorderService::Records() {
    std::vector<RfidServer*> records;
    for (auto& server : document.servers) {
        records.push_back(server.get());
    }
    return records;
}

void CRecorderService::OnDatabaseState(unsigned stringId, int waiting) {
    // The window's status bar follows every count; the log only the changes of state.
    if (stringId == loggedState) {
        return;
    }
    loggedState = stringId;
    LogLine(stringId == res::str::DatabaseUnreachable ? kLogWarning : kLogInfo,
            stringId ? res::Filled(res::LoadStr(stringId), {std::to_string(waiting)})
                     : res::LoadStr(res::str::Ready));
    manager.Status(ServiceStatusText(session));
}

} // namespace recorder
