// How the recording control holds the events the connections deliver: stored at once,
// grouped in the journal, or journaled while the database cannot take them; and the one
// drain that stores what waits in the journal, in transactions.
#include "recording/recording_control.h"

#include <chrono>
#include <utility>

#include "config/rfid_server.h"
#include "db/event_row.h"
#include "db/event_store.h"
#include "db/quiet_connection.h"
#include "link/rfid_server_connection.h"
#include "recording/lost_connection.h"
#include "res/strings.h"

namespace {

// A replay gives the user interface room between its slices.
constexpr auto kReplaySlice = std::chrono::milliseconds(50);
// Entries of one transaction of a replay.
constexpr std::size_t kReplayGroup = 1000;
// A group that grows this large is stored at once, however young it is: one commit stays
// short when the events come faster than GroupCommitMs expects.
constexpr std::size_t kMaxGroupRows = 20000;

} // namespace

int CRecordingControl::InsertEvent(int deviceId, const TagEvent* event) {
    const recording::RecordedServer* sender = BufferedSender(event);
    if (!sender) {
        return HoldEvent(deviceId, event);
    }
    // A buffer sent again after a kill or a lost connection: what was held is not again.
    return unacknowledged.Deliver(sender->host, sender->port, sender->connection->BufferFetches(),
                                  *event, HolderFor(deviceId, sender));
}

recording::CUnacknowledgedBuffers::Hold
CRecordingControl::HolderFor(int deviceId, const recording::RecordedServer* server) {
    // Events held back while they matched are copies: their server is given, not found
    // by their address.
    return [this, deviceId, server](const TagEvent& record, const std::function<void()>& noteNow) {
        // Saved and restored: a dialog of this hold may let other servers' events in.
        const std::function<void()>* previous = std::exchange(heldNotice, &noteNow);
        const int held = HoldEvent(deviceId, &record, server);
        heldNotice = previous;
        return held;
    };
}

void CRecordingControl::NoteHeldNow() {
    if (heldNotice) {
        (*std::exchange(heldNotice, nullptr))();
    }
}

const recording::RecordedServer* CRecordingControl::BufferedSender(const TagEvent* event) const {
    if (!running || !event) {
        return nullptr;
    }
    const recording::RecordedServer* server = directory.ByRecord(event);
    return server && server->connection->DeliversBufferedRecord() ? server : nullptr;
}

int CRecordingControl::HoldEvent(int deviceId, const TagEvent* event,
                                 const recording::RecordedServer* sender) {
    if (!running) {
        return store.InsertEvent(deviceId, event);
    }
    if (!event) {
        return 0;
    }
    // The server is looked up only for the journal: a stored event does not need it.
    const auto serverOf = [this, deviceId, event, sender] {
        const recording::RecordedServer* server = sender ? sender : directory.ByRecord(event);
        return server ? server : directory.ByDeviceId(deviceId);
    };
    const EventRow row = MakeEventRow(deviceId, *event);
    if (state == DatabaseState::Storing && store.Connection().userCancelled) {
        state = DatabaseState::Held;
    }
    // While the journal drains on the ticks, new events are stored at once beside it.
    if (state != DatabaseState::Storing) {
        return Journalize(serverOf(), row);
    }
    if (groupCommitMs > 0 && Group(serverOf(), row)) {
        return 1;
    }
    if (stopping && AppendToJournal(serverOf(), row)) {
        return 1;
    }
    store.ShowStatusText(res::str::DatabaseAccess);
    const Outcome outcome = TryStore(row);
    store.ShowStatusText(res::str::Ready);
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
        if (held) {
            NoteHeldNow();
        }
        HoldAfterFailure(lastDiagnostics);
        return held;
    }
    }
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
    // A failure without any diagnostic record has nothing to show: it is waited out too.
    if (!store.Connection().IsConnected() || lastDiagnostics.empty() ||
        recording::IsConnectionLost(sqlState, lastDiagnostics)) {
        return Outcome::Lost;
    }
    return Outcome::Failed;
}

int CRecordingControl::Journalize(const recording::RecordedServer* server, const EventRow& row) {
    if (AppendToJournal(server, row)) {
        journalBacklog = true;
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
    const bool starts = journal.PendingCount() == 0;
    // Without the journal the event is stored at once, as without grouping.
    if (!AppendToJournal(server, row)) {
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (starts) {
        groupDue = now + std::chrono::milliseconds(groupCommitMs);
    }
    if (journal.PendingCount() >= kMaxGroupRows || now >= groupDue) {
        // A commit that fails shows a dialog.
        NoteHeldNow();
        DrainJournal();
    }
    return true;
}

bool CRecordingControl::GroupDueBy(std::chrono::steady_clock::time_point when) const {
    return journal.PendingCount() > 0 && (groupCommitMs == 0 || when >= groupDue);
}

void CRecordingControl::DrainJournal() {
    if (state != DatabaseState::Storing || journal.PendingCount() == 0) {
        return;
    }
    // A grouped commit stands for the inserts it replaces: the status bar says so, as
    // around a single insert; a backlog drains on the ticks without it.
    const bool shown = groupCommitMs > 0;
    if (shown) {
        store.ShowStatusText(res::str::DatabaseAccess);
    }
    ReplayInTransactions();
    if (shown) {
        store.ShowStatusText(res::str::Ready);
    }
    if (journal.PendingCount() == 0) {
        journalBacklog = false;
    }
}

CRecordingControl::Outcome
CRecordingControl::StoreInTransaction(const std::vector<EventRow>& rows) {
    COdbcConnection& connection = store.Connection();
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

bool CRecordingControl::NextReplayBatch(std::size_t count,
                                        std::chrono::steady_clock::time_point deadline,
                                        std::vector<CEventJournal::Pending>& batch) {
    return state == DatabaseState::Storing && journal.PendingCount() > 0 &&
           std::chrono::steady_clock::now() < deadline && journal.ReadPending(count, batch) > 0;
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
    if (groupCommitMs > 0) {
        DrainJournal();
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
