// CRecordingControl: the run of a recording (start, stop, the tick, reconnection and the
// dialogs it posts). How it holds the delivered events is in recording_control_storing.cpp.
#include "recording/recording_control.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "config/rfid_server.h"
#include "datasource/data_source_choice.h"
#include "datasource/database_settings.h"
#include "datasource/login_prompt.h"
#include "db/event_store.h"
#include "link/async_tcp_socket.h"
#include "link/buffer_acknowledge_guard.h"
#include "link/device_recorder.h"
#include "link/rfid_server_connection.h"
#include "link/waiting_data.h"
#include "odbc/bounded_waits.h"
#include "odbc/odbc_error_report.h"
#include "odbc/quiet_connection.h"
#include "platform/message_box.h"
#include "recording/connection_budget.h"
#include "recording/journal_location.h"
#include "recording/recording_claim.h"
#include "res/command_ids.h"
#include "res/filled_text.h"
#include "res/strings.h"

using namespace platform;

namespace {

// How long a tick reads the live connections before the replay takes its share.
constexpr auto kLiveReadBound = std::chrono::milliseconds(100);
// How long a stop reads what the servers have already sent.
constexpr auto kStopReadBound = std::chrono::milliseconds(2000);
// How long the stop reads again right before it closes the connections.
constexpr auto kFinalReadBound = std::chrono::milliseconds(200);
// How long the stop waits at most for each turn of its drain.
constexpr auto kStopDrainTurn = std::chrono::milliseconds(100);
// Ticks between attempts to open a journal that could not be opened.
constexpr int kJournalRetryTicks = 10;
// Posted to the control: its warnings (the journal's failure, servers beyond the
// descriptor budget) are shown outside the tick, so that a message box holds up neither
// the timer nor the storing of events.
constexpr unsigned kMsgNotice = platform::WM_APP + 0x41;
// Posted to the control: the login dialog, which must not hold up the tick either.
constexpr unsigned kMsgAskLogin = platform::WM_APP + 0x42;
// Posted to the control: the error dialog of a statement that failed inside the tick. Its
// modal loop would run inside the timer's handler, and the timer does not fire again
// until that returns: no reconnection, journal flush or status while the dialog is open.
constexpr unsigned kMsgStatementFailure = platform::WM_APP + 0x43;

} // namespace

CRecordingControl::CRecordingControl(CEventStore& store)
    : store(store), progress(store.Connection()) {}

CRecordingControl::~CRecordingControl() {
    StopWriter();
    if (running) {
        DestroyAllRecorders();
        rfidlink::SetBufferAcknowledgeGuard(nullptr);
        rfidlink::SetBufferAcknowledgedNotice(nullptr);
    }
    journal.Close();
}

int CRecordingControl::Start(const std::vector<RfidServer*>& servers,
                             const std::string& configuration) {
    configurationPath = configuration;
    link.Begin();
    stopPosted = false;
    notices.Begin();
    runServers.Reset();
    // Entries left by an earlier run are due at once.
    group.Begin(db::LoadGroupCommitMs());
    journalRetryTicks = 0;
    drain.Reset();
    waitBudget.Reset(std::chrono::steady_clock::now());
    store.ReadDataSourceName();
    // The journal first: while another process records into it, nothing starts.
    if (OpenJournal() == CEventJournal::OpenResult::Locked) {
        ShowMessageBox(MB_ICONWARNING,
                       res::Filled(res::LoadStr(res::str::RecordedElsewhere),
                                   {configurationPath.empty()
                                        ? std::string()
                                        : recording::CanonicalConfigurationPath(configurationPath),
                                    store.Settings().dataSourceName}));
        return 0;
    }
    // No statement of the recording holds the loop longer than this: one that does is
    // ended and counts as a lost connection.
    store.Connection().SetStatementBound(db::kStatementBound);
    // Recording does not wait for the database: when it cannot be opened, the events go to
    // the journal and the control reconnects by itself. Only a data source that does not
    // exist, or "Abbrechen" in the error dialog, leaves recording off.
    const bool opened = store.OpenDatabase(1) != 0;
    if (!opened && (store.Connection().userCancelled ||
                    !CDataSourceChoice().FindDataSource(store.Settings().dataSourceName))) {
        journal.Close();
        return 0;
    }
    socketTimer = SetTimer(IDT_SOCKET_TICK, kTickPeriodMs);
    if (std::string heldBack = runServers.Begin(servers, recording::CConnectionBudget::Measure());
        !heldBack.empty()) {
        PostNotice(std::move(heldBack));
    }
    link.SetLoginMissing(!opened && store.Settings().quickConnect == 0);
    if (opened) {
        RegisterServers();
        SyncWithDatabase();
    } else {
        // Registered once the database is first reached.
        link.Lose();
    }
    if (store.Connection().userCancelled) {
        // "Abbrechen" in a registration's error dialog: nothing is written this run, the
        // events wait in the journal for the next start.
        link.Hold();
    }
    rfidlink::SetBufferAcknowledgeGuard([this](const CRfidServerConnection& connection) {
        return MayAcknowledgeBuffer(connection);
    });
    rfidlink::SetBufferAcknowledgedNotice([this](const CRfidServerConnection& connection) {
        if (const recording::RecordedServer* server =
                runServers.Directory().ByRecord(&connection.Record())) {
            unacknowledged.Acknowledged(server->host, server->port);
        }
    });
    running = true;
    notices.ForgetShownState();
    ReportState();
    return 1;
}

void CRecordingControl::RegisterServers() {
    // All servers in one pass over Devices.
    const std::vector<RfidServer> records = runServers.Records();
    runServers.ApplyRegistration(store.RegisterServers(recording::RecordPointers(records)));
}

CEventJournal::OpenResult CRecordingControl::OpenJournal() {
    const std::string& dataSource = store.Settings().dataSourceName;
    const std::string folder = recording::JournalFolderFor(dataSource, configurationPath);
    const std::string key = recording::RecordingKeyFor(dataSource, configurationPath);
    progress.SetKey(key);
    rejected.SetFolder(folder);
    unacknowledged.Clear();
    unacknowledged.SetForget(
        [this](const std::string& host, int port) { journal.AppendAcknowledged(host, port); });
    const CEventJournal::OpenResult opened = journal.Open(folder, &unacknowledged);
    if (opened == CEventJournal::OpenResult::Failed) {
        notices.JournalFailed();
    }
    if (opened != CEventJournal::OpenResult::Opened) {
        return opened;
    }
    // A journal of the older layout, one file per data source: its events are taken over
    // once, by the first recording of that data source.
    journal.Adopt(recording::JournalPathFor(dataSource));
    // The database's position decides again what of it is stored.
    link.SetProgressKnown(false);
    // What an earlier run left waits beside this run's groups.
    if (journal.PendingCount() > 0) {
        group.MarkBacklog();
    }
    return opened;
}

bool CRecordingControl::SyncWithDatabase() {
    if (!journal.IsOpen()) {
        return false;
    }
    COdbcConnection& connection = store.Connection();
    db::JournalProgress stored;
    bool prepared = false;
    {
        CQuietConnection quiet(connection);
        prepared = progress.Prepare(stored);
    }
    if (!prepared) {
        link.SetLastDiagnostics(connection.GetDiagnostics(SQL_HANDLE_STMT));
        HandleFailure(Classify(connection.LastSqlState()));
        return false;
    }
    ApplyProgress(stored);
    return true;
}

void CRecordingControl::ApplyProgress(const db::JournalProgress& stored) {
    journal.SetStoredPosition({stored.segment, stored.offset});
    link.SetProgressKnown(true);
    if (journal.PendingCount() > 0) {
        group.MarkBacklog();
    }
    if (!journal.OpenFindings().empty() && notices.FirstFindings()) {
        PostNotice(res::Filled(
            res::LoadStr(res::str::JournalFindings),
            {journal.Path(), journal.OpenFindings(), std::to_string(journal.PendingCount())}));
    }
}

void CRecordingControl::ReadArrivedEvents() {
    if (!running || stopping) {
        return;
    }
    // The events read now go to the journal first, each with one write, so that the
    // reading is not held up by one INSERT per event; then they are stored in transactions
    // while the time lasts. A failure shows nothing: the rest waits for the next start.
    stopping = true;
    const auto deadline = std::chrono::steady_clock::now() + kStopReadBound;
    rfidlink::ReadWaitingData(deadline);
    for (auto now = std::chrono::steady_clock::now(); now < deadline;
         now = std::chrono::steady_clock::now()) {
        CollectWriter();
        if (!link.IsStoring() || !link.ProgressKnown() || journal.PendingCount() == 0) {
            break;
        }
        DrainJournal(false);
        jobs.WaitIdle(std::min(
            kStopDrainTurn, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now)));
    }
    // What the writer has not stored by now waits in the journal for the next start.
    StopWriter();
    journal.Flush();
    stopping = false;
}

void CRecordingControl::Stop(const std::vector<RfidServer*>& servers) {
    // What the servers have sent is read first: stored, or journaled for the next start.
    ReadArrivedEvents();
    StopWriter();
    link.SetLoginMissing(false);
    link.SetLoginAsked(false);
    runServers.Notices().Clear();
    store.Connection().Close();
    drain.ConnectionLost();
    // Outside recording (statistics, export) a long statement is no fault.
    store.Connection().SetStatementBound(std::chrono::milliseconds::zero());
    // An attempt still waiting for a silent server ends on its own; it counts for nothing.
    link.ForgetAttempt();
    KillTimer(socketTimer);
    socketTimer = 0;
    runServers.EndStart();
    // Cleared first, so the last status messages of the closing connections match no row.
    for (RfidServer* server : servers) {
        server->recorder = nullptr;
    }
    // What came in since the read above would be lost with the connections: it is read
    // once more right before they close, into the journal (the database is closed now).
    link.Hold();
    rfidlink::ReadWaitingData(std::chrono::steady_clock::now() + kFinalReadBound);
    StopAllRecorders();
    DestroyAllRecorders();
    rfidlink::SetBufferAcknowledgeGuard(nullptr);
    rfidlink::SetBufferAcknowledgedNotice(nullptr);
    journal.Close();
    unacknowledged.Clear();
    runServers.Reset();
    running = false;
    if (notices.TakeShownState() && hooks.showDatabaseState) {
        hooks.showDatabaseState(0, 0);
    }
}

void CRecordingControl::StartAllRecorders(CMsgTarget* window) {
    runServers.StartAll(window);
}

void CRecordingControl::StopAllRecorders() {
    for (CDeviceRecorder* recorder = recorderList; recorder;) {
        CDeviceRecorder* next = recorder->next;
        recorder->Stop();
        recorder = next;
    }
}

void CRecordingControl::EnterReconnecting() {
    link.Lose();
    store.Connection().Close();
    drain.ConnectionLost();
    ReportState();
}

void CRecordingControl::EnterRetrying(const std::string& diagnostics) {
    // The pauses grow from 10 s to 60 s; the next try comes without a restart.
    link.Refuse();
    drain.ShrinkBatches();
    ReportState();
    if (stopping || !link.TakeFailureDialog()) {
        // Nobody waits for a dialog at the stop, and one dialog per failure is enough.
        return;
    }
    if (ticking) {
        // One dialog at a time: a later failure before it is shown joins the posted one.
        if (notices.PostStatementFailure(diagnostics)) {
            PostMessage(this, kMsgStatementFailure, 0, 0);
        }
        return;
    }
    ShowStatementFailure(diagnostics);
}

void CRecordingControl::ShowStatementFailure(const std::string& diagnostics) {
    if (db::ShowOdbcError(diagnostics) != IDCANCEL) {
        return;
    }
    store.Connection().userCancelled = 1;
    link.Hold();
    // Nothing more is written this run: a drain that runs ends after its statement.
    jobs.RequestCancel();
    ReportState();
    if (running && !stopPosted && store.PostStopWhileRecording()) {
        stopPosted = true;
    }
}

void CRecordingControl::OnTimer(std::uintptr_t timerId) {
    if (timerId == IDT_SOCKET_TICK) {
        Tick();
    }
}

void CRecordingControl::Tick() {
    DispatchSocketMessage(WM_TIMER, 0, 0);
    // Also while a dialog of an outer tick is open: the status column keeps moving.
    if (running && runServers.Notices().Any()) {
        if (hooks.showStatusChanges) {
            hooks.showStatusChanges();
        }
        runServers.Notices().Done();
    }
    if (!running || ticking) {
        return;
    }
    ticking = true;
    // A job of the writer that ended since the last tick: what it found is acted upon now.
    CollectWriter();
    runServers.ContinueStart();
    if (!journal.Flush()) {
        notices.JournalFailed();
    }
    if (!journal.IsOpen() && !jobs.Busy() && ++journalRetryTicks >= kJournalRetryTicks) {
        // The journal's folder may be writable again.
        journalRetryTicks = 0;
        OpenJournal();
    }
    if (link.Current() == DatabaseState::Reconnecting) {
        FinishReconnect();
    }
    if (link.ReconnectDue()) {
        TryReconnect();
    }
    if (link.RetryDue()) {
        group.MarkBacklog();
    }
    if (link.IsStoring() && !link.ProgressKnown() && !jobs.Busy()) {
        SyncWithDatabase();
    }
    // A group that would be due before the next tick is stored now, as is whatever an
    // outage or an earlier run left.
    const auto nextTick =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kTickPeriodMs);
    if (link.IsStoring() && group.DueBy(nextTick, journal.PendingCount())) {
        // Before a backlog's slice the live connections are read first, so that what they
        // have sent is stored before the journal. A group of their own events needs no
        // such pass (it would ask every socket once per group).
        if (group.Backlog()) {
            rfidlink::ReadWaitingData(std::chrono::steady_clock::now() + kLiveReadBound);
        }
        if (link.IsStoring() && group.DueBy(nextTick, journal.PendingCount())) {
            DrainJournal(group.GroupCommitMs() > 0);
        }
    }
    ReportState();
    ticking = false;
    if (notices.TakeJournalFailure()) {
        PostNotice(
            recording::CRecordingNotices::JournalFailureText(journal.Path(), journal.LastError()));
    }
}

void CRecordingControl::TryReconnect() {
    const CDatabaseSettings& settings = store.Settings();
    recording::CConnectAttempt::Target target;
    target.driverConnect = settings.quickConnect != 0;
    target.dataSourceName = settings.dataSourceName;
    target.userName = settings.userName;
    target.password = settings.password;
    if (!link.Attempt(std::move(target))) {
        // The previous attempt still waits for its server.
        return;
    }
    // A refused connection or a local file answers at once: then this tick goes on as if
    // the attempt had been made here; a silent server is waited for on the next ticks.
    FinishReconnect();
}

void CRecordingControl::FinishReconnect() {
    if (jobs.Busy()) {
        // The connect that an earlier attempt started still runs.
        return;
    }
    const int reached = link.TakeAttemptResult();
    if (reached == 0) {
        AskLoginIfMissing();
    }
    if (reached != 1) {
        return;
    }
    // The database answers again: the own connection is made now, on the writer, which
    // takes a moment (and the servers are registered when this run has not reached it).
    std::vector<RfidServer> records;
    if (!runServers.Registered()) {
        records = runServers.Records();
    }
    jobs.StartConnect(!runServers.Registered(), std::move(records));
    if (jobs.WaitIdle(kWriterWait)) {
        CollectWriter();
    }
}

void CRecordingControl::CollectConnect(const recording::CWriterJobs::ConnectResult& result) {
    if (result.registered) {
        runServers.ApplyRegistration(result.registration);
    }
    if (!running || !store.Connection().IsConnected()) {
        return;
    }
    // The pause keeps growing until an event has really been stored again.
    link.Reached();
    if (!journal.IsOpen()) {
        // The position is read once the journal is open again; events are stored as rows.
        return;
    }
    if (result.prepared) {
        ApplyProgress(result.stored);
    } else {
        link.SetLastDiagnostics(result.diagnostics);
        HandleFailure(Classify(store.Connection().LastSqlState()));
    }
}

void CRecordingControl::AskLoginIfMissing() {
    if (link.LoginMissing() && !link.LoginAsked() && db::IsLoginPromptInstalled() &&
        hooks.isWindowShown && hooks.isWindowShown()) {
        link.SetLoginAsked(true);
        PostMessage(this, kMsgAskLogin, 0, 0);
    }
}

void CRecordingControl::OnLoginAsked() {
    if (!link.LoginAsked()) {
        // Recording stopped (and maybe started again) since it was posted.
        return;
    }
    CDatabaseSettings& settings = store.Settings();
    std::string userName = settings.userName;
    std::string password = settings.password;
    // The window is shown: somebody is there to answer.
    const bool given =
        db::RunLoginPrompt(settings.dataSourceName, userName, password, false) == IDOK;
    link.SetLoginAsked(false);
    if (!given || !running || link.Current() != DatabaseState::Reconnecting) {
        // Asked again after the next failed attempt.
        return;
    }
    settings.userName = userName;
    settings.password = password;
    store.Connection().SetUserName(userName);
    store.Connection().SetPassword(password);
    link.SetLoginMissing(false);
    TryReconnect();
}

CRecordingControl::DatabaseState CRecordingControl::State() const {
    return link.Shown(jobs.RunningFor());
}

void CRecordingControl::ReportState() {
    const int waiting = static_cast<int>(journal.PendingCount());
    unsigned stringId = 0;
    if (notices.StateChanged(State(), waiting, stringId) && hooks.showDatabaseState) {
        hooks.showDatabaseState(stringId, waiting);
    }
}

void CRecordingControl::PostNotice(std::string text) {
    notices.Queue(std::move(text));
    PostMessage(this, kMsgNotice, 0, 0);
}

LRESULT CRecordingControl::WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) {
    if (message == kMsgAskLogin) {
        OnLoginAsked();
        return 0;
    }
    if (message == kMsgStatementFailure) {
        // Taken first: a failure while the dialog is open may post its own.
        const std::string text = notices.TakeStatementFailure();
        ShowStatementFailure(text);
        return 0;
    }
    // Taken first: what happens while the box is open may post further notices.
    std::string text;
    if (message != kMsgNotice || !notices.Next(text)) {
        return CMsgTarget::WindowProc(message, wParam, lParam);
    }
    ShowMessageBox(MB_ICONWARNING, text);
    return 0;
}
