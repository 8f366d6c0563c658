#include "recording/recording_control.h"

#include <cerrno>
#include <chrono>

#include "config/rfid_server.h"
#include "db/database_settings.h"
#include "db/event_row.h"
#include "db/event_store.h"
#include "db/odbc_error_report.h"
#include "db/quiet_connection.h"
#include "link/async_tcp_socket.h"
#include "link/buffer_acknowledge_guard.h"
#include "link/rfid_server_recorder.h"
#include "platform/message_box.h"
#include "recording/journal_location.h"
#include "recording/lost_connection.h"
#include "res/menus.h"
#include "res/strings.h"

using namespace platform;

namespace {

// A replay gives the user interface room between its slices.
constexpr auto kReplaySlice = std::chrono::milliseconds(50);
// How long a tick waits for an attempt to reach the database before leaving it to run on.
constexpr auto kQuickAttempt = std::chrono::milliseconds(50);
constexpr std::size_t kReplayBatch = 64;
// Entries of one transaction of a replay with grouped commits.
constexpr std::size_t kReplayGroup = 1000;
// A group that grows this large is stored at once, however young it is: memory stays
// bounded when the events come faster than GroupCommitMs expects.
constexpr std::size_t kMaxGroupRows = 20000;

std::string JournalErrorReason(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return res::LoadStr(res::str::JournalDiskFull);
    case EACCES:
    case EPERM:
    case EROFS:
        return res::LoadStr(res::str::JournalNoPermission);
    case ENOTDIR:
    case ENOENT:
        return res::LoadStr(res::str::JournalNoFolder);
    default: {
        std::string text = res::LoadStr(res::str::JournalSystemError);
        const auto at = text.find("%d");
        return at == std::string::npos ? text : text.replace(at, 2, std::to_string(error));
    }
    }
}

} // namespace

CRecordingControl::CRecordingControl(CEventStore& store) : store(store) {}

CRecordingControl::~CRecordingControl() {
    if (running) {
        DestroyAllRecorders();
        rfidlink::SetBufferAcknowledgeGuard(nullptr);
    }
    journal.Close();
}

int CRecordingControl::Start(const std::vector<RfidServer*>& servers) {
    state = DatabaseState::Storing;
    stopPosted = false;
    reconnectAttempts = 0;
    journalFailureShown = false;
    journalFailurePending = false;
    undurable.clear();
    directory.Clear();
    groupRows.clear();
    groupCommitMs = db::LoadGroupCommitMs();
    if (groupCommitMs > 0) {
        groupRows.reserve(kMaxGroupRows);
    }
    if (!store.OpenDatabase(1)) {
        return 0;
    }
    socketTimer = SetTimer(IDT_SOCKET_TICK, kTickPeriodMs);
    for (RfidServer* server : servers) {
        const int deviceId = store.RegisterDevice(*server);
        // The recorder puts itself into recorderList, which owns it from here on.
        auto* recorder = new CRfidServerRecorder(*server, deviceId);
        server->recorder = recorder;
        directory.Add(*server, deviceId, recorder->connection);
    }
    statusNotices.Reset(recorderList);
    if (store.connection.userCancelled) {
        // "Abbrechen" in a registration's error dialog: nothing is written this run, the
        // events wait in the journal for the next start.
        state = DatabaseState::Held;
    }
    OpenJournal();
    rfidlink::SetBufferAcknowledgeGuard([this](const CRfidServerConnection& connection) {
        return MayAcknowledgeBuffer(connection);
    });
    running = true;
    shownStateString = 0;
    shownWaiting = -1;
    ReportState();
    return 1;
}

void CRecordingControl::OpenJournal() {
    if (!journal.Open(recording::JournalPathFor(store.settings.dataSourceName))) {
        journalFailurePending = true;
    }
}

void CRecordingControl::Stop(const std::vector<RfidServer*>& servers) {
    if (state == DatabaseState::Storing && !groupRows.empty() &&
        journal.PendingCount() == groupRows.size() &&
        StoreInTransaction(groupRows) == Outcome::Stored) {
        // A failure here shows nothing: the events wait in the journal for the next start.
        journal.MarkStored(journal.EndOffset(), groupRows.size());
    }
    groupRows.clear();
    statusNotices.Clear();
    store.connection.Close();
    // An attempt still waiting for a silent server ends on its own; it counts for nothing.
    reconnectAttempt.Forget();
    KillTimer(socketTimer);
    socketTimer = 0;
    // Cleared first, so the last status messages of the closing connections match no row.
    for (RfidServer* server : servers) {
        server->recorder = nullptr;
    }
    StopAllRecorders();
    DestroyAllRecorders();
    rfidlink::SetBufferAcknowledgeGuard(nullptr);
    journal.Close();
    directory.Clear();
    undurable.clear();
    running = false;
    if (shownStateString != 0 && hooks.showDatabaseState) {
        hooks.showDatabaseState(0, 0);
    }
    shownStateString = 0;
}

void CRecordingControl::StartAllRecorders(CMsgTarget* window) {
    for (CDeviceRecorder* recorder = recorderList; recorder;) {
        CDeviceRecorder* next = recorder->next;
        recorder->Start(window);
        recorder = next;
    }
}

void CRecordingControl::StopAllRecorders() {
    for (CDeviceRecorder* recorder = recorderList; recorder;) {
        CDeviceRecorder* next = recorder->next;
        recorder->Stop();
        recorder = next;
    }
}

int CRecordingControl::InsertEvent(int deviceId, const TagEvent* event) {
    if (!running) {
        return store.InsertEvent(deviceId, event);
    }
    if (!event) {
        return 0;
    }
    // The server is looked up only for the journal: a stored event does not need it.
    const auto serverOf = [this, deviceId, event] {
        const recording::RecordedServer* server = directory.ByRecord(event);
        return server ? server : directory.ByDeviceId(deviceId);
    };
    const EventRow row = MakeEventRow(deviceId, *event);
    if (state == DatabaseState::Storing && store.connection.userCancelled) {
        state = DatabaseState::Held;
    }
    // While the journal drains on the ticks, new events are stored at once beside it.
    if (state != DatabaseState::Storing) {
        return Journalize(serverOf(), row);
    }
    if (groupCommitMs > 0 && Group(serverOf(), row)) {
        return 1;
    }
    if (store.hooks.showStatusText) {
        store.hooks.showStatusText(res::str::DatabaseAccess, 0);
    }
    const Outcome outcome = TryStore(row);
    if (store.hooks.showStatusText) {
        store.hooks.showStatusText(res::str::Ready, 0);
    }
    switch (outcome) {
    case Outcome::Stored:
        return 1;
    case Outcome::Lost: {
        EnterReconnecting();
        return Journalize(serverOf(), row);
    }
    case Outcome::Failed:
    default: {
        // In the journal before the dialog opens: "Abbrechen" drops nothing.
        const int held = Journalize(serverOf(), row);
        HoldAfterFailure(lastDiagnostics);
        return held;
    }
    }
}

CRecordingControl::Outcome CRecordingControl::TryStore(const EventRow& row) {
    COdbcConnection& connection = store.connection;
    int stored = 0;
    {
        CQuietConnection quiet(connection);
        stored = store.StoreEventRow(row);
    }
    if (stored) {
        return Outcome::Stored;
    }
    lastDiagnostics = store.LastInsertDiagnostics();
    return Classify(connection.LastSqlState());
}

CRecordingControl::Outcome CRecordingControl::Classify(const std::string& sqlState) {
    // A failure without any diagnostic record has nothing to show: it is waited out too.
    if (!store.connection.IsConnected() || lastDiagnostics.empty() ||
        recording::IsConnectionLost(sqlState, lastDiagnostics)) {
        return Outcome::Lost;
    }
    return Outcome::Failed;
}

int CRecordingControl::Journalize(const recording::RecordedServer* server, const EventRow& row) {
    if (AppendToJournal(server, row)) {
        return 1;
    }
    if (server && server->connection) {
        undurable.insert(server->connection);
    }
    return 0;
}

bool CRecordingControl::AppendToJournal(const recording::RecordedServer* server,
                                        const EventRow& row) {
    static const std::string none;
    if (journal.IsOpen() && (server ? journal.Append(server->host, server->port, server->eventClass,
                                                     server->comment, row)
                                    : journal.Append(none, 0, 0, none, row))) {
        return true;
    }
    journalFailurePending = true;
    return false;
}

bool CRecordingControl::Group(const recording::RecordedServer* server, const EventRow& row) {
    if (journal.PendingCount() == 0) {
        groupRows.clear();
    }
    // Without the journal the event is stored at once, as without grouping.
    if (!AppendToJournal(server, row)) {
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (groupRows.empty()) {
        groupDue = now + std::chrono::milliseconds(groupCommitMs);
    }
    groupRows.push_back(row);
    if (groupRows.size() >= kMaxGroupRows || now >= groupDue) {
        CommitGroup();
    }
    return true;
}

void CRecordingControl::CommitGroup() {
    if (state != DatabaseState::Storing || journal.PendingCount() == 0) {
        return;
    }
    if (journal.PendingCount() != groupRows.size()) {
        // Entries of an earlier run or of an outage come first: the journal itself is
        // replayed, in transactions; the group rows are among its entries.
        groupRows.clear();
        ReplayInTransactions();
        return;
    }
    if (store.hooks.showStatusText) {
        store.hooks.showStatusText(res::str::DatabaseAccess, 0);
    }
    const Outcome outcome = StoreInTransaction(groupRows);
    if (store.hooks.showStatusText) {
        store.hooks.showStatusText(res::str::Ready, 0);
    }
    if (outcome == Outcome::Stored) {
        schedule.Reset();
        journal.MarkStored(journal.EndOffset(), groupRows.size());
        groupRows.clear();
        return;
    }
    groupRows.clear();
    HandleFailure(outcome);
}

CRecordingControl::Outcome
CRecordingControl::StoreInTransaction(const std::vector<EventRow>& rows) {
    COdbcConnection& connection = store.connection;
    CQuietConnection quiet(connection);
    if (!connection.SetAutoCommit(false)) {
        lastDiagnostics = connection.GetDiagnostics(SQL_HANDLE_DBC);
        return Classify(connection.LastSqlState());
    }
    const int stored = store.StoreEventRows(rows.data(), rows.size());
    if (stored && connection.EndTransaction(true)) {
        connection.SetAutoCommit(true);
        return Outcome::Stored;
    }
    lastDiagnostics =
        stored ? connection.GetDiagnostics(SQL_HANDLE_DBC) : store.LastInsertDiagnostics();
    const std::string sqlState = connection.LastSqlState();
    connection.EndTransaction(false);
    connection.SetAutoCommit(true);
    return Classify(sqlState);
}

void CRecordingControl::HandleFailure(Outcome outcome) {
    if (outcome == Outcome::Lost) {
        EnterReconnecting();
    } else if (outcome == Outcome::Failed) {
        HoldAfterFailure(lastDiagnostics);
    }
}

void CRecordingControl::EnterReconnecting() {
    state = DatabaseState::Reconnecting;
    store.connection.Close();
    schedule.Reset();
    ReportState();
}

void CRecordingControl::HoldAfterFailure(const std::string& diagnostics) {
    state = DatabaseState::Held;
    ReportState();
    if (db::ShowOdbcError(diagnostics) != IDCANCEL) {
        return;
    }
    store.connection.userCancelled = 1;
    if (running && !stopPosted && store.hooks.isRecording && store.hooks.isRecording()) {
        stopPosted = true;
        PostMessage(store.hooks.commandTarget, WM_COMMAND, res::cmd::RecordStartStop, 0);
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
    if (running && statusNotices.Any()) {
        if (hooks.showStatusChanges) {
            hooks.showStatusChanges();
        }
        statusNotices.Done();
    }
    if (!running || ticking) {
        return;
    }
    ticking = true;
    // A group that would be due before the next tick is stored now.
    if (groupCommitMs > 0 && !groupRows.empty() &&
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kTickPeriodMs) >= groupDue) {
        CommitGroup();
    }
    if (!journal.Flush()) {
        journalFailurePending = true;
    }
    if (state == DatabaseState::Reconnecting) {
        FinishReconnect();
    }
    if (state == DatabaseState::Reconnecting && schedule.Tick()) {
        TryReconnect();
    }
    if (state == DatabaseState::Storing && journal.PendingCount() > groupRows.size()) {
        groupRows.clear();
        if (groupCommitMs > 0) {
            ReplayInTransactions();
        } else {
            Replay();
        }
    }
    ReportState();
    ticking = false;
    if (journalFailurePending && !journalFailureShown) {
        ReportJournalFailure();
    }
}

void CRecordingControl::TryReconnect() {
    const CDatabaseSettings& settings = store.settings;
    recording::CConnectAttempt::Target target;
    target.driverConnect = settings.quickConnect != 0;
    target.dataSourceName = settings.dataSourceName;
    target.userName = settings.userName;
    target.password = settings.password;
    if (!reconnectAttempt.Start(std::move(target))) {
        // The previous attempt still waits for its server.
        return;
    }
    ++reconnectAttempts;
    // A refused connection or a local file answers at once: then this tick goes on as if
    // the attempt had been made here; a silent server is waited for on the next ticks.
    reconnectAttempt.WaitFor(kQuickAttempt);
    FinishReconnect();
}

void CRecordingControl::FinishReconnect() {
    if (reconnectAttempt.TakeResult() != 1) {
        return;
    }
    // The database answers again: the own connection is made now, which takes a moment.
    COdbcConnection& connection = store.connection;
    const CDatabaseSettings& settings = store.settings;
    int connected = 0;
    {
        CQuietConnection quiet(connection);
        connected = settings.quickConnect
                        ? connection.DriverConnect("DSN=" + settings.dataSourceName)
                        : connection.Connect(settings.dataSourceName);
    }
    if (connected) {
        // The pause keeps growing until an event has really been stored again.
        state = DatabaseState::Storing;
    }
}

bool CRecordingControl::NextReplayBatch(std::size_t count,
                                        std::chrono::steady_clock::time_point deadline,
                                        std::vector<CEventJournal::Pending>& batch) {
    return state == DatabaseState::Storing && journal.PendingCount() > 0 &&
           std::chrono::steady_clock::now() < deadline && journal.ReadPending(count, batch) > 0;
}

void CRecordingControl::Replay() {
    const auto deadline = std::chrono::steady_clock::now() + kReplaySlice;
    std::vector<CEventJournal::Pending> batch;
    while (NextReplayBatch(kReplayBatch, deadline, batch)) {
        for (const CEventJournal::Pending& pending : batch) {
            bool lost = false;
            EventRow row = pending.entry.row;
            row.deviceId = DeviceIdFor(pending.entry, lost);
            const Outcome outcome = lost ? Outcome::Lost : TryStore(row);
            if (outcome == Outcome::Lost) {
                EnterReconnecting();
                return;
            }
            if (outcome == Outcome::Failed) {
                HoldAfterFailure(lastDiagnostics);
                return;
            }
            schedule.Reset();
            journal.MarkStored(pending.end, pending.lines);
        }
    }
}

void CRecordingControl::ReplayInTransactions() {
    const auto deadline = std::chrono::steady_clock::now() + kReplaySlice;
    std::vector<CEventJournal::Pending> batch;
    while (NextReplayBatch(kReplayGroup, deadline, batch)) {
        // The device ids first, outside the transaction: a registration it rolled back
        // would leave a DeviceID that the database no longer holds.
        replayRows.clear();
        std::size_t lines = 0;
        for (const CEventJournal::Pending& pending : batch) {
            bool lost = false;
            replayRows.push_back(pending.entry.row);
            replayRows.back().deviceId = DeviceIdFor(pending.entry, lost);
            if (lost) {
                EnterReconnecting();
                return;
            }
            lines += pending.lines;
        }
        const Outcome outcome = StoreInTransaction(replayRows);
        if (outcome != Outcome::Stored) {
            HandleFailure(outcome);
            return;
        }
        schedule.Reset();
        journal.MarkStored(batch.back().end, lines);
    }
}

int CRecordingControl::DeviceIdFor(const JournalEntry& entry, bool& lost) {
    if (entry.host.empty()) {
        return -1;
    }
    int deviceId = -1;
    if (directory.FindDeviceId(entry.host, entry.port, deviceId)) {
        return deviceId;
    }
    // A server of an earlier run that this configuration does not hold any more.
    RfidServer server;
    server.host = entry.host;
    server.port = static_cast<std::uint16_t>(entry.port);
    server.eventClass = entry.eventClass;
    server.comment = entry.comment;
    COdbcConnection& connection = store.connection;
    {
        CQuietConnection quiet(connection);
        deviceId = store.RegisterDevice(server);
    }
    if (deviceId == -1) {
        const std::string diagnostics = connection.GetDiagnostics(SQL_HANDLE_STMT);
        if (!connection.IsConnected() ||
            recording::IsConnectionLost(connection.LastSqlState(), diagnostics)) {
            lost = true;
            return -1;
        }
    }
    directory.RememberDeviceId(entry.host, entry.port, deviceId);
    return deviceId;
}

bool CRecordingControl::MayAcknowledgeBuffer(const CRfidServerConnection& connection) {
    if (groupCommitMs > 0 && !groupRows.empty()) {
        CommitGroup();
    }
    bool durable = journal.Flush();
    if (!durable) {
        journalFailurePending = true;
    }
    if (undurable.erase(&connection) > 0) {
        durable = false;
    }
    return durable;
}

void CRecordingControl::ReportState() {
    const int waiting = static_cast<int>(journal.PendingCount());
    unsigned stringId = 0;
    switch (state) {
    case DatabaseState::Reconnecting:
        stringId = res::str::DatabaseUnreachable;
        break;
    case DatabaseState::Held:
        stringId = waiting > 0 ? res::str::EventsWaitForRestart : 0;
        break;
    case DatabaseState::Storing:
        stringId = waiting > 0 ? res::str::DatabaseCatchingUp : 0;
        break;
    }
    if (stringId == shownStateString && (stringId == 0 || waiting == shownWaiting)) {
        return;
    }
    shownStateString = stringId;
    shownWaiting = waiting;
    if (hooks.showDatabaseState) {
        hooks.showDatabaseState(stringId, waiting);
    }
}

void CRecordingControl::ReportJournalFailure() {
    journalFailureShown = true;
    journalFailurePending = false;
    std::string text = res::LoadStr(res::str::JournalUnwritable);
    const auto at = text.find("%s");
    if (at != std::string::npos) {
        text.replace(at, 2, journal.Path() + "\n" + JournalErrorReason(journal.LastError()));
    }
    ShowMessageBox(MB_ICONWARNING, text);
}
