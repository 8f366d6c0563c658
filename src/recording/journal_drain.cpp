#include "recording/journal_drain.h"

#include <algorithm>
#include <cstdio>

#include "config/rfid_server.h"
#include "db/event_store.h"
#include "odbc/dbms_kind.h"
#include "odbc/quiet_connection.h"
#include "odbc/scoped_transaction.h"
#include "recording/kill_points.h"
#include "recording/lost_connection.h"

namespace recording {

namespace {

// Entries of one transaction of a replay, at most. Larger transactions measured faster up
// to this size on both databases; a refused row halves them, stored ones double them again.
constexpr std::size_t kReplayGroup = 5000;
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

} // namespace

CJournalDrain::CJournalDrain(CEventStore& store, CEventJournal& journal,
                             db::CRecordingProgress& progress, CServerDirectory& directory,
                             CRejectedEvents& rejected)
    : store(store), journal(journal), progress(progress), directory(directory), rejected(rejected) {
}

CJournalDrain::Result CJournalDrain::Drain(std::size_t limit, std::function<bool()> stop) {
    stopRequested = std::move(stop);
    result = {};
    ReplayInTransactions(limit);
    if (result.outcome != StoreOutcome::Stored) {
        result.diagnostics = lastDiagnostics;
    }
    return std::move(result);
}

void CJournalDrain::Reset() {
    batchLimit = kFirstBatch;
    aloneFailures = 0;
    commits = 0;
}

void CJournalDrain::ConnectionLost() {
    copyWriter.Close();
    batchLimit = kFirstBatch;
}

StoreOutcome CJournalDrain::Classify(const std::string& sqlState) {
    lastSqlState = sqlState;
    lastNativeError = store.Connection().LastNativeError();
    return ClassifyFailure(store.Connection(), sqlState, lastDiagnostics);
}

StoreOutcome CJournalDrain::StoreInTransaction(const std::vector<EventRow>& rows,
                                               CEventJournal::Position end) {
    const auto began = std::chrono::steady_clock::now();
    COdbcConnection& connection = store.Connection();
    CQuietConnection quiet(connection);
    if (rows.size() == 1 && connection.IsAutoCommit() && IsPostgreSql()) {
        // One statement, one round trip: the row and the position commit together.
        KillPoint("rows");
        KillPoint("position");
        if (!store.StoreEventRowWithProgress(rows.front(), {end.segment, end.offset},
                                             progress.Key())) {
            lastDiagnostics = store.LastInsertDiagnostics();
            return Classify(connection.LastSqlState());
        }
        KillPoint("committed");
        ++commits;
        result.commitTimes.push_back(std::chrono::steady_clock::now() - began);
        result.singleRowTime = result.commitTimes.back();
        return StoreOutcome::Stored;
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
    KillPoint("rows");
    // The position after the last entry, in the same transaction as the rows.
    if (!progress.Write({end.segment, end.offset})) {
        lastDiagnostics = connection.GetDiagnostics(SQL_HANDLE_STMT);
        return Classify(connection.LastSqlState());
    }
    KillPoint("position");
    if (!transaction.Commit()) {
        // Whether a commit that lost its connection reached the database is read back
        // from the position at the next connect.
        lastDiagnostics = transaction.FailedDiagnostics();
        return Classify(transaction.FailedSqlState());
    }
    KillPoint("committed");
    ++commits;
    result.commitTimes.push_back(std::chrono::steady_clock::now() - began);
    if (rows.size() == 1) {
        result.singleRowTime = result.commitTimes.back();
    }
    return StoreOutcome::Stored;
}

bool CJournalDrain::CopyWriterReady() {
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

StoreOutcome CJournalDrain::StoreByCopy(const std::vector<EventRow>& rows,
                                        CEventJournal::Position end,
                                        std::chrono::steady_clock::time_point began) {
    KillPoint("rows");
    KillPoint("position");
    const db::PgCopyResult copied =
        copyWriter.StoreRowsAndProgress(rows, progress.Key(), {end.segment, end.offset});
    if (!copied.stored) {
        lastSqlState = copied.sqlState;
        lastNativeError = 0;
        lastDiagnostics = copied.message;
        // Whether a commit that lost its connection reached the database is read back
        // from the position at the next connect, as on the ODBC connection.
        return copied.connectionLost || IsConnectionLost(copied.sqlState, copied.message)
                   ? StoreOutcome::Lost
                   : StoreOutcome::Failed;
    }
    KillPoint("committed");
    ++commits;
    result.commitTimes.push_back(std::chrono::steady_clock::now() - began);
    return StoreOutcome::Stored;
}

bool CJournalDrain::IsPostgreSql() {
    COdbcConnection& connection = store.Connection();
    if (dbmsKnownOn != connection.ConnectSerial()) {
        dbmsKnownOn = connection.ConnectSerial();
        postgreSql = db::DbmsKindOf(connection) == db::DbmsKind::PostgreSql;
    }
    return postgreSql;
}

bool CJournalDrain::NextReplayBatch(std::size_t count, std::vector<CEventJournal::Pending>& batch) {
    return count > 0 && !stopRequested() && journal.PendingCount() > 0 &&
           journal.ReadPending(count, batch) > 0;
}

bool CJournalDrain::RowsOf(const std::vector<CEventJournal::Pending>& batch, std::size_t first) {
    // The device ids first, outside the transaction: a registration it rolled back would
    // leave a DeviceID that the database no longer holds.
    replayRows.clear();
    for (std::size_t i = first; i < batch.size(); ++i) {
        bool lost = false;
        replayRows.push_back(batch[i].entry.row);
        replayRows.back().deviceId = DeviceIdFor(batch[i].entry, lost);
        if (lost) {
            result.outcome = StoreOutcome::Lost;
            return false;
        }
    }
    return true;
}

void CJournalDrain::ReplayInTransactions(std::size_t limit) {
    std::size_t taken = 0;
    std::vector<CEventJournal::Pending> batch;
    while (NextReplayBatch(std::min(batchLimit, limit - taken), batch)) {
        if (!RowsOf(batch, 0)) {
            return;
        }
        const StoreOutcome outcome = StoreInTransaction(replayRows, batch.back().end);
        if (outcome == StoreOutcome::Stored) {
            Committed(batch.back().end, batch.size());
            taken += batch.size();
            continue;
        }
        if (outcome == StoreOutcome::Lost) {
            result.outcome = StoreOutcome::Lost;
            return;
        }
        if (batch.size() > 1) {
            // One refused row fails its whole transaction: halved until it stands alone.
            batchLimit = batch.size() / 2;
            continue;
        }
        if (!SetAsideIfAlone(batch.front())) {
            if (result.outcome != StoreOutcome::Lost) {
                result.outcome = StoreOutcome::Failed;
            }
            return;
        }
        ++taken;
    }
}

void CJournalDrain::Committed(CEventJournal::Position end, std::size_t count) {
    journal.MarkStored(end, count);
    result.committed = true;
    aloneFailures = 0;
    batchLimit = std::min(kReplayGroup, batchLimit * 2);
}

bool CJournalDrain::SetAsideIfAlone(const CEventJournal::Pending& refused) {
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
    if (result.outcome != StoreOutcome::Lost && ownFailure && aloneFailures >= kAloneAttempts) {
        replayRows.clear();
        return SetAside(refused, diagnostics, refused.end, 1);
    }
    lastDiagnostics = diagnostics;
    return false;
}

bool CJournalDrain::SetAside(const CEventJournal::Pending& refused, const std::string& diagnostics,
                             CEventJournal::Position end, std::size_t count) {
    CRejectedEvents::Added added;
    if (!rejected.Add(refused.entry, diagnostics, added)) {
        return false;
    }
    // The rows after the refused one (replayRows) and the position past it, in one
    // transaction; the file's line goes again when that fails.
    const StoreOutcome outcome = StoreInTransaction(replayRows, end);
    if (outcome != StoreOutcome::Stored) {
        CRejectedEvents::Undo(added);
        if (outcome == StoreOutcome::Lost) {
            result.outcome = StoreOutcome::Lost;
        }
        return false;
    }
    Committed(end, count);
    rejected.Counted(1);
    result.rejected.emplace_back(refused.entry, diagnostics);
    return true;
}

int CJournalDrain::DeviceIdFor(const JournalEntry& entry, bool& lost) {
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
            ServerRecord(entry.host, entry.port, entry.eventClass, entry.comment));
    }
    if (deviceId == -1) {
        const std::string diagnostics = connection.GetDiagnostics(SQL_HANDLE_STMT);
        if (!connection.IsConnected() || IsConnectionLost(connection.LastSqlState(), diagnostics)) {
            lost = true;
            return -1;
        }
    }
    directory.RememberDeviceId(entry.host, entry.port, deviceId);
    return deviceId;
}

} // namespace recording
