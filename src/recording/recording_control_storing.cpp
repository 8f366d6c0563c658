// How the recording control holds the events the connections deliver: every event goes
// into the journal first, and the one drain stores what waits there, in transactions that
// also write the journal position, so rows and position are committed together. The drain
// runs on the database writer's thread; what it finds (the outcome, rows set aside) is
// handed back in drainResult and acted upon by the event loop in CollectDrain.
#include "recording/recording_control.h"

#include <chrono>
#include <cstdio>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "config/rfid_server.h"
#include "db/dbms_kind.h"
#include "db/event_row.h"
#include "db/event_store.h"
#include "db/pg_copy_writer.h"
#include "db/quiet_connection.h"
#include "db/scoped_transaction.h"
#include "link/rfid_server_connection.h"
#include "platform/message_box.h"
#include "recording/kill_points.h"
#include "recording/lost_connection.h"
#include "res/filled_text.h"
#include "res/strings.h"

namespace {

// How often a job that waits for the connection (a command uses it) tries again.
constexpr auto kConnectionPoll = std::chrono::milliseconds(5);
// Entries of one transaction of a replay.
constexpr std::size_t kReplayGroup = 1000;
// A group that grows this large is stored at once, however young it is: one commit stays
// short when the events come faster than GroupCommitMs expects.
constexpr std::size_t kMaxGroupRows = 20000;
// How often a row that fails alone, with no row after it to tell, is tried before it is
// set aside (only for failures that belong to the row).
constexpr int kAloneAttempts = 5;

// Failures that belong to the row and not to the database's state: its data or a
// constraint or trigger that refuses it. SQLite3 reports them by its result code.
bool IsRowFailure(const std::string& sqlState, int nativeError) {
    static constexpr int kSqliteConstraint = 19;
    static constexpr int kSqliteMismatch = 20;
    const std::string type = sqlState.substr(0, 2);
    return type == "22" || type == "23" || type == "27" || type == "44" || type == "P0" ||
           (type == "HY" && (nativeError == kSqliteConstraint || nativeError == kSqliteMismatch));
}

// Tells hooks' status text of stringId, when one is set.
void ShowStatusText(const RecordingHooks& hooks, unsigned stringId) {
    if (hooks.showStatusText) {
        hooks.showStatusText(stringId, 0);
    }
}

} // namespace

int CRecordingControl::InsertEvent(int deviceId, const TagEvent* event) {
    const recording::RecordedServer* sender = BufferedSender(event);
    if (!sender) {
        return HoldEvent(deviceId, event, nullptr, JournalLineKind::Event);
    }
    // A buffer sent again after a kill or a lost connection: what was held is not again.
    return unacknowledged.Deliver(sender->host, sender->port, sender->connection->BufferFetches(),
                                  *event, HolderFor(deviceId, sender));
}

recording::CUnacknowledgedBuffers::Hold
CRecordingControl::HolderFor(int deviceId, const recording::RecordedServer* server) {
    // Events held back while they matched are copies: their server is given, not found
    // by their address.
    return [this, deviceId, server](const TagEvent& record) {
        return HoldEvent(deviceId, &record, server, JournalLineKind::Buffered);
    };
}

const recording::RecordedServer* CRecordingControl::BufferedSender(const TagEvent* event) const {
    if (!running || !event) {
        return nullptr;
    }
    const recording::RecordedServer* server = directory.ByRecord(event);
    return server && server->connection->DeliversBufferedRecord() ? server : nullptr;
}

int CRecordingControl::HoldEvent(int deviceId, const TagEvent* event,
                                 const recording::RecordedServer* sender, JournalLineKind kind) {
    if (!running) {
        return store.InsertEvent(deviceId, event);
    }
    if (!event) {
        return 0;
    }
    const recording::RecordedServer* server = sender ? sender : directory.ByRecord(event);
    if (!server) {
        server = directory.ByDeviceId(deviceId);
    }
    const EventRow row = MakeEventRow(deviceId, *event);
    if (state == DatabaseState::Storing && store.Connection().userCancelled) {
        state = DatabaseState::Held;
    }
    const bool startsGroup = journal.PendingCount() == 0;
    if (AppendToJournal(server, row, kind)) {
        const auto now = std::chrono::steady_clock::now();
        if (startsGroup) {
            groupDue = now + std::chrono::milliseconds(groupCommitMs);
        }
        if (journal.PendingCount() >= kMaxGroupRows) {
            // Due now, also for the ticks that store what one slice leaves.
            groupDue = std::min(groupDue, now);
        }
        if (state != DatabaseState::Storing) {
            // It waits beyond this moment: the ticks drain it, after their live read.
            journalBacklog = true;
        }
        // Without grouping what waits is stored at once; a group once it is due or large.
        // A backlog is the ticks' work, so that one event does not hold the other
        // connections while a slice of it drains.
        if (state == DatabaseState::Storing && !stopping && !journalBacklog &&
            (groupCommitMs == 0 || journal.PendingCount() >= kMaxGroupRows || now >= groupDue)) {
            DrainJournal(true);
        }
        return 1;
    }
    // The journal cannot take it: stored at once as a single row, while the database can
    // and the writer has let go of the connection.
    if (state == DatabaseState::Storing && writer.Busy()) {
        writer.WaitIdle(kWriterWait);
        CollectWriter();
    }
    if (state == DatabaseState::Storing && !writer.Busy()) {
        ShowStatusText(hooks, res::str::DatabaseAccess);
        const Outcome outcome = TryStore(row);
        ShowStatusText(hooks, res::str::Ready);
        if (outcome == Outcome::Stored) {
            return 1;
        }
        HandleFailure(outcome);
    }
    if (server && server->connection) {
        undurable.insert(server->connection);
    }
    return 0;
}

CRecordingControl::Outcome CRecordingControl::TryStore(const EventRow& row) {
    COdbcConnection& connection = store.Connection();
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
    lastSqlState = sqlState;
    lastNativeError = store.Connection().LastNativeError();
    // A failure without any diagnostic record has nothing to show: it is waited out too.
    if (!store.Connection().IsConnected() || lastDiagnostics.empty() ||
        recording::IsConnectionLost(sqlState, lastDiagnostics)) {
        return Outcome::Lost;
    }
    return Outcome::Failed;
}

bool CRecordingControl::AppendToJournal(const recording::RecordedServer* server,
                                        const EventRow& row, JournalLineKind kind) {
    static const std::string none;
    if (journal.IsOpen() && (server ? journal.Append(kind, server->host, server->port,
                                                     server->eventClass, server->comment, row)
                                    : journal.Append(kind, none, 0, 0, none, row))) {
        return true;
    }
    journalFailurePending = true;
    return false;
}

bool CRecordingControl::GroupDueBy(std::chrono::steady_clock::time_point when) const {
    return journal.PendingCount() > 0 && (groupCommitMs == 0 || when >= groupDue);
}

void CRecordingControl::DrainJournal(bool shown) {
    CollectWriter();
    if (state != DatabaseState::Storing || !progressKnown || journal.PendingCount() == 0 ||
        writer.Busy()) {
        // A drain that runs takes what was appended meanwhile, or the next tick does.
        return;
    }
    // A drain that an event started stands for the inserts it replaces: the status bar
    // says so, as around a single insert; a backlog drains on the ticks without it.
    if (shown) {
        ShowStatusText(hooks, res::str::DatabaseAccess);
    }
    drainShown = shown;
    drainResult = {};
    runningJob = WriterJob::Drain;
    // A group is what waits now; without grouping, a backlog or at the stop the writer
    // goes on while anything waits.
    const std::size_t limit = groupCommitMs > 0 && !journalBacklog && !stopping
                                  ? journal.PendingCount()
                                  : std::numeric_limits<std::size_t>::max();
    writer.Run([this, limit] { DrainOnWriter(limit); });
    // A database that keeps up has stored it by now, as an insert of its own would have;
    // one that does not holds the loop no longer than this, and the loop goes on reading
    // while the writer stores (what arrives meanwhile joins its next batch).
    if (writer.WaitIdle(kWriterWait)) {
        CollectWriter();
    }
}

bool CRecordingControl::LockForWriter(std::unique_lock<std::recursive_mutex>& inUse) {
    // Polled rather than waited for with a time-out, so the writer sees an end asked for.
    while (!inUse.try_lock()) {
        if (writer.CancelRequested()) {
            return false;
        }
        std::this_thread::sleep_for(kConnectionPoll);
    }
    return true;
}

void CRecordingControl::DrainOnWriter(std::size_t limit) {
    std::unique_lock inUse(store.ConnectionInUse(), std::defer_lock);
    if (LockForWriter(inUse)) {
        ReplayInTransactions(limit);
    }
}

void CRecordingControl::CollectWriter() {
    if (!writer.TakeFinished()) {
        return;
    }
    switch (std::exchange(runningJob, WriterJob::None)) {
    case WriterJob::Drain:
        CollectDrain();
        break;
    case WriterJob::Connect:
        CollectConnect();
        break;
    case WriterJob::None:
        break;
    }
}

void CRecordingControl::CollectDrain() {
    DrainResult result = std::move(drainResult);
    drainResult = {};
    if (std::exchange(drainShown, false)) {
        ShowStatusText(hooks, res::str::Ready);
    }
    if (result.committed) {
        schedule.Reset();
        retryStep = 0;
        failureShownThisEpisode = false;
    }
    if (hooks.committedIn) {
        for (const auto took : result.commitTimes) {
            hooks.committedIn(took);
        }
    }
    for (const auto& [entry, diagnostics] : result.rejected) {
        ReportRejected(entry, diagnostics);
    }
    if (journal.PendingCount() == 0) {
        journalBacklog = false;
    }
    if (running && state == DatabaseState::Storing) {
        HandleFailure(result.outcome);
    }
}

void CRecordingControl::StopWriter() {
    if (writer.Busy()) {
        // It ends after its statement: a hanging one is ended by the statement bound.
        writer.RequestCancel();
        writer.WaitIdle();
    }
    CollectWriter();
}

CRecordingControl::Outcome CRecordingControl::StoreInTransaction(const std::vector<EventRow>& rows,
                                                                 CEventJournal::Position end) {
    const auto began = std::chrono::steady_clock::now();
    COdbcConnection& connection = store.Connection();
    CQuietConnection quiet(connection);
    if (rows.size() == 1 && connection.IsAutoCommit() && IsPostgreSql()) {
        // One statement, one round trip: the row and the position commit together.
        recording::KillPoint("rows");
        recording::KillPoint("position");
        if (!store.StoreEventRowWith("WITH position AS (" +
                                         progress.UpdateText({end.segment, end.offset}) + ")",
                                     rows.front(), {progress.Key()})) {
            lastDiagnostics = store.LastInsertDiagnostics();
            return Classify(connection.LastSqlState());
        }
        recording::KillPoint("committed");
        ++commits;
        drainResult.commitTimes.push_back(std::chrono::steady_clock::now() - began);
        return Outcome::Stored;
    }
    if (rows.size() > 1 && IsPostgreSql() && CopyWriterReady()) {
        return StoreByCopy(rows, end, began);
    }
    CScopedTransaction transaction(connection);
    if (!transaction.Begun()) {
        lastDiagnostics = transaction.FailedDiagnostics();
        return Classify(transaction.FailedSqlState());
    }
    if (!rows.empty() && !store.StoreEventRows(rows.data(), rows.size())) {
        lastDiagnostics = store.LastInsertDiagnostics();
        return Classify(connection.LastSqlState());
    }
    recording::KillPoint("rows");
    // The position after the last entry, in the same transaction as the rows.
    if (!progress.Write({end.segment, end.offset})) {
        lastDiagnostics = connection.GetDiagnostics(SQL_HANDLE_STMT);
        return Classify(connection.LastSqlState());
    }
    recording::KillPoint("position");
    if (!transaction.Commit()) {
        // Whether a commit that lost its connection reached the database is read back
        // from the position at the next connect.
        lastDiagnostics = transaction.FailedDiagnostics();
        return Classify(transaction.FailedSqlState());
    }
    recording::KillPoint("committed");
    ++commits;
    drainResult.commitTimes.push_back(std::chrono::steady_clock::now() - began);
    return Outcome::Stored;
}

bool CRecordingControl::CopyWriterReady() {
    const unsigned serial = store.Connection().ConnectSerial();
    if (copyWriter.IsConnected() || copyTriedOn == serial) {
        return copyWriter.IsConnected();
    }
    // Once per connect: a failed one leaves this connection's batches to ODBC.
    copyTriedOn = serial;
    const CDatabaseSettings& settings = store.Settings();
    if (!copyWriter.Connect(settings.dataSourceName, settings.userName, settings.password)) {
        std::fprintf(stderr, "Veltrana: COPY not used for %s, rows go by INSERT: %s\n",
                     settings.dataSourceName.c_str(), copyWriter.ConnectError().c_str());
        return false;
    }
    copyWriter.SetEventsTable(store.EventsTable());
    return true;
}

CRecordingControl::Outcome
CRecordingControl::StoreByCopy(const std::vector<EventRow>& rows, CEventJournal::Position end,
                               std::chrono::steady_clock::time_point began) {
    recording::KillPoint("rows");
    recording::KillPoint("position");
    const db::PgCopyResult result =
        copyWriter.StoreRowsAndProgress(rows, progress.Key(), {end.segment, end.offset});
    if (!result.stored) {
        lastSqlState = result.sqlState;
        lastNativeError = 0;
        lastDiagnostics = result.message;
        // Whether a commit that lost its connection reached the database is read back
        // from the position at the next connect, as on the ODBC connection.
        return result.connectionLost || recording::IsConnectionLost(result.sqlState, result.message)
                   ? Outcome::Lost
                   : Outcome::Failed;
    }
    recording::KillPoint("committed");
    ++commits;
    drainResult.commitTimes.push_back(std::chrono::steady_clock::now() - began);
    return Outcome::Stored;
}

void CRecordingControl::HandleFailure(Outcome outcome) {
    if (outcome == Outcome::Lost) {
        EnterReconnecting();
    } else if (outcome == Outcome::Failed) {
        EnterRetrying(lastDiagnostics);
    }
}

bool CRecordingControl::IsPostgreSql() {
    COdbcConnection& connection = store.Connection();
    if (dbmsKnownOn != connection.ConnectSerial()) {
        dbmsKnownOn = connection.ConnectSerial();
        postgreSql = db::DbmsKindOf(connection) == db::DbmsKind::PostgreSql;
    }
    return postgreSql;
}

bool CRecordingControl::NextReplayBatch(std::size_t count,
                                        std::vector<CEventJournal::Pending>& batch) {
    return count > 0 && !writer.CancelRequested() && journal.PendingCount() > 0 &&
           journal.ReadPending(count, batch) > 0;
}

bool CRecordingControl::RowsOf(const std::vector<CEventJournal::Pending>& batch,
                               std::size_t first) {
    // The device ids first, outside the transaction: a registration it rolled back would
    // leave a DeviceID that the database no longer holds.
    replayRows.clear();
    for (std::size_t i = first; i < batch.size(); ++i) {
        bool lost = false;
        replayRows.push_back(batch[i].entry.row);
        replayRows.back().deviceId = DeviceIdFor(batch[i].entry, lost);
        if (lost) {
            drainResult.outcome = Outcome::Lost;
            return false;
        }
    }
    return true;
}

void CRecordingControl::ReplayInTransactions(std::size_t limit) {
    std::size_t taken = 0;
    std::vector<CEventJournal::Pending> batch;
    while (NextReplayBatch(std::min(batchLimit, limit - taken), batch)) {
        if (!RowsOf(batch, 0)) {
            return;
        }
        const Outcome outcome = StoreInTransaction(replayRows, batch.back().end);
        if (outcome == Outcome::Stored) {
            Committed(batch.back().end, batch.size());
            taken += batch.size();
            continue;
        }
        if (outcome == Outcome::Lost) {
            drainResult.outcome = Outcome::Lost;
            return;
        }
        if (batch.size() > 1) {
            // One refused row fails its whole transaction: halved until it stands alone.
            batchLimit = batch.size() / 2;
            continue;
        }
        if (!SetAsideIfAlone(batch.front())) {
            if (drainResult.outcome != Outcome::Lost) {
                drainResult.outcome = Outcome::Failed;
            }
            return;
        }
        ++taken;
    }
}

void CRecordingControl::Committed(CEventJournal::Position end, std::size_t count) {
    journal.MarkStored(end, count);
    drainResult.committed = true;
    aloneFailures = 0;
    batchLimit = std::min(kReplayGroup, batchLimit * 2);
}

bool CRecordingControl::SetAsideIfAlone(const CEventJournal::Pending& refused) {
    const std::string diagnostics = lastDiagnostics;
    const bool ownFailure = IsRowFailure(lastSqlState, lastNativeError);
    if (ownFailure) {
        ++aloneFailures;
    }
    // The row after it tells: stored without the refused one, the refusal was its own.
    std::vector<CEventJournal::Pending> probe;
    journal.ReadPending(2, probe);
    if (probe.size() == 2 && RowsOf(probe, 1) &&
        SetAside(refused, diagnostics, probe.back().end, 2)) {
        return true;
    }
    // Nothing after it stored: a failure that is the row's own, seen often enough alone.
    if (drainResult.outcome != Outcome::Lost && ownFailure && aloneFailures >= kAloneAttempts) {
        replayRows.clear();
        return SetAside(refused, diagnostics, refused.end, 1);
    }
    lastDiagnostics = diagnostics;
    return false;
}

bool CRecordingControl::SetAside(const CEventJournal::Pending& refused,
                                 const std::string& diagnostics, CEventJournal::Position end,
                                 std::size_t count) {
    recording::CRejectedEvents::Added added;
    if (!rejected.Add(refused.entry, diagnostics, added)) {
        return false;
    }
    // The rows after the refused one (replayRows) and the position past it, in one
    // transaction; the file's line goes again when that fails.
    const Outcome outcome = StoreInTransaction(replayRows, end);
    if (outcome != Outcome::Stored) {
        recording::CRejectedEvents::Undo(added);
        if (outcome == Outcome::Lost) {
            drainResult.outcome = Outcome::Lost;
        }
        return false;
    }
    Committed(end, count);
    rejected.Counted(1);
    drainResult.rejected.emplace_back(refused.entry, diagnostics);
    return true;
}

void CRecordingControl::ReportRejected(const JournalEntry& entry, const std::string& diagnostics) {
    const std::string file = rejected.FileFor(entry.host, entry.port);
    std::fprintf(stderr, "Veltrana: Ereignis von %s:%d abgelehnt und in %s abgelegt: %s\n",
                 entry.host.c_str(), entry.port, file.c_str(), diagnostics.c_str());
    if (!rejectionReported) {
        rejectionReported = true;
        PostNotice(res::Filled(res::LoadStr(res::str::EventRejected), {diagnostics, file}));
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
    COdbcConnection& connection = store.Connection();
    {
        CQuietConnection quiet(connection);
        deviceId = store.RegisterDevice(
            recording::ServerRecord(entry.host, entry.port, entry.eventClass, entry.comment));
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
    if (const recording::RecordedServer* server = directory.ByRecord(&connection.Record())) {
        unacknowledged.EndOfFetch(server->host, server->port, connection.BufferFetches(),
                                  HolderFor(connection.DeviceId(), server));
    }
    // The buffer's events are in the journal: durable on disk before the server may
    // delete them. Whether they are stored yet does not matter.
    bool durable = journal.Flush();
    if (!durable) {
        journalFailurePending = true;
    }
    if (undurable.erase(&connection) > 0) {
        durable = false;
    }
    return durable;
}
