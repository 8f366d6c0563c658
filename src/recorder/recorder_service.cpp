#include "recorder/recorder_service.h"

#include <QCoreApplication>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "config/password_exposure.h"
#include "datasource/database_settings.h"
#include "odbc/odbc_error_report.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "platform/termination_signals.h"
#include "recorder/data_source_check.h"
#include "recorder/recorder_status.h"
#include "recorder/server_changes.h"
#include "recorder/service_log.h"
#include "recorder/start_checks.h"
#include "recording/connect_attempt.h"
#include "recording/journal_location.h"
#include "recording/recording_claim.h"
#include "res/filled_text.h"
#include "res/strings.h"

namespace recorder {

namespace {

const char* StateName(CRecordingControl::DatabaseState state) {
    switch (state) {
    case CRecordingControl::DatabaseState::Storing:
        return "storing";
    case CRecordingControl::DatabaseState::Reconnecting:
        return "reconnecting";
    case CRecordingControl::DatabaseState::Retrying:
        return "retrying";
    case CRecordingControl::DatabaseState::NotAnswering:
        return "not-answering";
    case CRecordingControl::DatabaseState::Held:
    default:
        return "held";
    }
}

RecordedEventTotals Sum(const RecordedEventTotals& a, const RecordedEventTotals& b) {
    return {a.receivedBuffered + b.receivedBuffered, a.receivedDirect + b.receivedDirect,
            a.invalid + b.invalid, a.heldBuffered + b.heldBuffered, a.heldDirect + b.heldDirect};
}

} // namespace

CRecorderService::CRecorderService() {
    QObject::connect(&session, &CRecordingSession::DatabaseStateChanged, &session,
                     [this](unsigned id, int waiting) { OnDatabaseState(id, waiting); });
    QObject::connect(&session, &CRecordingSession::TransactionCommitted, &session,
                     [this](std::chrono::steady_clock::duration took) { storeLatency.Add(took); });
    // A signal during a long registration at the start ends it rather than waiting for it.
    session.SetStopRequest([] { return platform::PollTerminationSignal(); });
    // The database's messages are logged as before, and the last one is kept for the
    // status and the metrics.
    auto logged = std::make_shared<db::OdbcErrorHandler>();
    *logged = db::SetOdbcErrorHandler([this, logged](const std::string& message) {
        database.NoteError(message, std::time(nullptr));
        return *logged ? (*logged)(message) : platform::IDOK;
    });
    // The attempts to reach it again are quiet: their reason is logged once per change
    // (refused, then a wrong password, ...) and kept as the last error.
    recording::CConnectAttempt::SetFailureObserver([this](const std::string& message) {
        if (database.NoteFailedAttempt(message, std::time(nullptr))) {
            LogOdbcError(message);
        }
    });
    statusTimer.setInterval(kStatusIntervalMs);
    QObject::connect(&statusTimer, &QTimer::timeout, [this] { OnStatusTick(); });
}

CRecorderService::~CRecorderService() {
    recording::CConnectAttempt::SetFailureObserver({});
}

int CRecorderService::Run(const std::string& configurationPath) {
    configuration = recording::CanonicalConfigurationPath(configurationPath);
    if (const int failed = CheckConfiguration()) {
        return failed;
    }
    if (!ClaimConfiguration()) {
        return kExitFailure;
    }
    if (const int failed = CheckDataSource(platform::GetProfileString(
            db::kSettingsSection, "DataSource", db::kDefaultDataSourceName))) {
        return failed;
    }
    if (config::PasswordsReadableByOthers(configuration, document->servers)) {
        LogLine(kLogWarning, config::PasswordExposureWarning(configuration));
    }
    if (!StartRecording()) {
        LogLine(kLogError, res::Filled(res::LoadStr(res::str::RecorderStartFailed),
                                       {configuration, session.DatabaseSettings().dataSourceName}));
        return kExitFailure;
    }
    const std::string socketPath = StatusSocketPath(configuration);
    if (!socketPath.empty() &&
        !statusServer.Listen(socketPath, [this] { return StatusJson(session, Figures()); })) {
        LogLine(kLogWarning, res::Filled(res::LoadStr(res::str::RecorderNoStatusSocket),
                                         {socketPath, std::strerror(errno)}));
    }
    if (metricsAddress) {
        std::string error;
        if (metrics.Listen(
                *metricsAddress, [this] { return PrometheusText(Figures()); }, error)) {
            LogLine(kLogInfo,
                    res::Filled(res::LoadStr(res::str::RecorderMetricsServed), {metrics.Where()}));
        } else {
            // Recording matters more than its metrics: it goes on without them.
            LogLine(kLogWarning, res::Filled(res::LoadStr(res::str::RecorderMetricsUnavailable),
                                             {metricsAddress->host.toString().toStdString() + ":" +
                                                  std::to_string(metricsAddress->port),
                                              error}));
        }
    }
    LogLine(kLogInfo, res::Filled(res::LoadStr(res::str::RecorderRecords),
                                  {configuration, session.DatabaseSettings().dataSourceName}));
    ObserveDatabase();
    manager.Ready(ServiceStatusText(session, database, std::time(nullptr)));
    statusTimer.start();
    // A signal that came during the start ends the program without the loop; a signal
    // ends the loop with 0, a reload that could not record again with kExitFailure.
    int ended = 0;
    if (!platform::TerminationRequested()) {
        ended = QCoreApplication::exec();
    }
    manager.Stopping();
    StopRecording();
    LogLine(kLogInfo, res::LoadStr(res::str::RecorderStopped));
    return ended;
}

int CRecorderService::CheckConfiguration() {
    std::string reason;
    if (!CanRead(configuration, reason)) {
        LogLine(kLogError, res::Filled(res::LoadStr(res::str::RecorderConfigurationUnreadable),
                                       {configuration, reason}));
        return kExitConfiguration;
    }
    document = std::make_unique<COstrelDoc>();
    return OpenConfiguration(*document) ? 0 : kExitConfiguration;
}

bool CRecorderService::OpenConfiguration(COstrelDoc& into) {
    // What the document would show in a message box becomes part of one error line that
    // names the file.
    std::string said;
    const auto previous =
        platform::SetMessageBoxHandler([&said](unsigned, const std::string& text) {
            said += (said.empty() ? "" : " ") + text;
            return platform::IDOK;
        });
    const bool opened = into.OnOpenDocument(configuration);
    platform::SetMessageBoxHandler(previous);
    if (!opened) {
        // The line names the file once; a message that begins with it loses that line.
        const std::string named = configuration + "\n";
        if (said.rfind(named, 0) == 0) {
            said.erase(0, named.size());
        }
        LogLine(kLogError, res::Filled(res::LoadStr(res::str::RecorderConfigurationMalformed),
                                       {configuration, said}));
    }
    return opened;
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
    session.LoadDatabaseSettings();
    // Nobody is there to type a login: it comes from ~/.pgpass or the data source.
    session.DatabaseSettings().quickConnect = 1;
    session.MarkUnattendedStart();
    database.NewRun();
    serverWatch.Reset();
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

void CRecorderService::Reload() {
    auto next = std::make_unique<COstrelDoc>();
    if (!OpenConfiguration(*next)) {
        LogLine(kLogError,
                res::Filled(res::LoadStr(res::str::RecorderReloadRefused), {configuration}));
        return;
    }
    const ServerChanges changes = CompareServers(document->servers, next->servers);
    if (!changes.Any()) {
        LogLine(kLogInfo,
                res::Filled(res::LoadStr(res::str::RecorderReloadUnchanged), {configuration}));
        return;
    }
    // The recording starts again in this process with the new list: what waited is in
    // the journal, the servers keep their buffered events until they are fetched again.
    earlierRuns = Sum(earlierRuns, session.EventTotals());
    rejectedEarlier += session.Control().RejectedEvents();
    earlierAttempts += session.Control().ReconnectAttempts();
    if (session.IsRunning()) {
        session.Stop(Records());
    }
    document = std::move(next);
    if (!StartRecording()) {
        LogLine(kLogError, res::Filled(res::LoadStr(res::str::RecorderStartFailed),
                                       {configuration, session.DatabaseSettings().dataSourceName}));
        QCoreApplication::exit(kExitFailure);
        return;
    }
    LogLine(kLogInfo,
            res::Filled(res::LoadStr(res::str::RecorderReloaded),
                        {configuration, std::to_string(changes.added),
                         std::to_string(changes.removed), std::to_string(changes.changed)}));
    OnStatusTick();
}

std::vector<RfidServer*> CRecorderService::Records() {
    std::vector<RfidServer*> records;
    if (document) {
        for (auto& server : document->servers) {
            records.push_back(server.get());
        }
    }
    return records;
}

RecorderFigures CRecorderService::Figures() {
    const CRecordingControl& control = session.Control();
    RecorderFigures f;
    f.configuration = configuration;
    f.dataSource = session.DatabaseSettings().dataSourceName;
    f.version = VELTRANA_VERSION;
    f.uptimeSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    f.events = Sum(earlierRuns, session.EventTotals());
    f.journalWaiting = static_cast<long>(control.WaitingEvents());
    f.journalBytes = static_cast<long long>(control.JournalBytes());
    f.rejected = rejectedEarlier + control.RejectedEvents();
    f.servers = session.ServerCounts();
    f.databaseUp =
        control.IsRunning() && control.State() == CRecordingControl::DatabaseState::Storing;
    f.databaseState = StateName(control.State());
    f.lastError = database.LastError();
    f.lastErrorTime = static_cast<long long>(database.LastErrorTime());
    f.databaseDownSince = static_cast<long long>(database.DownSince());
    f.reconnects = database.Reconnects();
    f.reconnectAttempts = earlierAttempts + control.ReconnectAttempts();
    f.storeLatency = &storeLatency;
    return f;
}

void CRecorderService::ObserveDatabase() {
    if (session.IsRunning()) {
        database.Observe(session.Control().State(), std::time(nullptr));
    }
}

void CRecorderService::OnStatusTick() {
    ObserveDatabase();
    for (const std::string& line : serverWatch.Look(session.Report())) {
        LogLine(kLogInfo, line);
    }
    manager.Status(ServiceStatusText(session, database, std::time(nullptr)));
}

void CRecorderService::OnDatabaseState(unsigned stringId, int waiting) {
    ObserveDatabase();
    // The window's status bar follows every count; the log only the changes of state.
    if (stringId == loggedState) {
        return;
    }
    loggedState = stringId;
    if (stringId == 0) {
        // "Bereit" says that the database is reached, not merely that nothing waits (at
        // the stop, or held after a failure).
        if (session.IsRunning() &&
            session.Control().State() == CRecordingControl::DatabaseState::Storing) {
            LogLine(kLogInfo, res::LoadStr(res::str::Ready));
        }
    } else {
        // The database's own message has been logged where it came (ODBC-Fehler).
        const std::string line = res::Filled(res::LoadStr(stringId), {std::to_string(waiting)});
        LogLine(stringId == res::str::DatabaseUnreachable ||
                        stringId == res::str::DatabaseRefusing ||
                        stringId == res::str::DatabaseNotAnswering
                    ? kLogWarning
                    : kLogInfo,
                line);
    }
    manager.Status(ServiceStatusText(session, database, std::time(nullptr)));
}

} // namespace recorder
