// How the recording control holds the events the connections deliver: every event goes
// into the journal first, and the one drain (recording/journal_drain.h) stores what waits
// there on the database writer's thread; what it finds (the outcome, rows set aside) is
// handed back in drainResult and acted upon by the event loop in CollectDrain.
#include "recording/recording_control.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "config/rfid_server.h"
#include "db/event_row.h"
#include "db/event_store.h"
#include "db/quiet_connection.h"
#include "link/rfid_server_connection.h"
#include "platform/message_box.h"
#include "res/filled_text.h"
#include "res/strings.h"

namespace {

// How often a job that waits for the connection (a command uses it) tries again.
constexpr auto kConnectionPoll = std::chrono::milliseconds(5);
// A single row stored within this, on the running mean: the database keeps up with one
// event at a time, and the loop waits for each event's store (up to kWriterWait).
constexpr auto kQuickStore = std::chrono::milliseconds(15);
// The weight of the running mean: the newest time counts one part in this many.
constexpr int kSingleRowWeight = 8;

// A group that grows this large is stored at once, however young it is: one commit stays
// short when the events come faster than GroupCommitMs expects.
constexpr std::size_t kMaxGroupRows = 20000;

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
    if (link.IsStoring() && store.Connection().userCancelled) {
        link.Hold();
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
        if (!link.IsStoring()) {
            // It waits beyond this moment: the ticks drain it, after their live read.
            journalBacklog = true;
        }
        // Without grouping what waits is stored at once; a group once it is due or large.
        // A backlog is the ticks' work, so that one event does not hold the other
        // connections while a slice of it drains.
        if (link.IsStoring() && !stopping && !journalBacklog &&
            (groupCommitMs == 0 || journal.PendingCount() >= kMaxGroupRows || now >= groupDue)) {
            DrainJournal(true);
        }
        return 1;
    }
    // The journal cannot take it: stored at once as a single row, while the database can
    // and the writer has let go of the connection.
    if (link.IsStoring() && writer.Busy()) {
        writer.WaitIdle(kWriterWait);
        CollectWriter();
    }
    if (link.IsStoring() && !writer.Busy()) {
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
    link.SetLastDiagnostics(store.LastInsertDiagnostics());
    return Classify(connection.LastSqlState());
}

CRecordingControl::Outcome CRecordingControl::Classify(const std::string& sqlState) {
    return recording::ClassifyFailure(store.Connection(), sqlState, link.LastDiagnostics());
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
    if (!link.IsStoring() || !link.ProgressKnown() || journal.PendingCount() == 0 ||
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
    // while the writer stores (what arrives meanwhile joins its next batch). A database
    // whose single rows take longer than kQuickStore (far away, or slow) is not waited
    // for at all: one event per round trip would be its rate, batches are many times it.
    // The waits share a budget that refills with half the time that passes: a flood of
    // events (thousands from one read) is not stored one commit at a time while the loop
    // sees nothing else, it goes to the writer's batches once the budget is spent.
    const auto now = std::chrono::steady_clock::now();
    waitBudget = std::min<std::chrono::steady_clock::duration>(
        kWaitBudget, waitBudget + (now - budgetRefilled) / 2);
    budgetRefilled = now;
    if (singleRowTime > kQuickStore || waitBudget <= std::chrono::steady_clock::duration::zero()) {
        return;
    }
    const bool idle = writer.WaitIdle(
        std::min(kWriterWait, std::chrono::duration_cast<std::chrono::milliseconds>(waitBudget) +
                                  std::chrono::milliseconds(1)));
    const auto waited = std::chrono::steady_clock::now() - now;
    waitBudget -= waited;
    budgetRefilled += waited;
    if (idle) {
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
        drainResult = drain.Drain(limit, [this] { return writer.CancelRequested(); });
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
    recording::CJournalDrain::Result result = std::move(drainResult);
    drainResult = {};
    if (result.outcome != Outcome::Stored) {
        link.SetLastDiagnostics(result.diagnostics);
    }
    if (result.singleRowTime) {
        // A running mean: one slow commit (a busy disk) does not end the waiting, a
        // database that stays slow does.
        singleRowTime += (*result.singleRowTime - singleRowTime) / kSingleRowWeight;
    }
    if (std::exchange(drainShown, false)) {
        ShowStatusText(hooks, res::str::Ready);
    }
    if (result.committed) {
        link.Committed();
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
    if (running && link.IsStoring()) {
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

void CRecordingControl::HandleFailure(Outcome outcome) {
    if (outcome == Outcome::Lost) {
        EnterReconnecting();
    } else if (outcome == Outcome::Failed) {
        EnterRetrying(link.LastDiagnostics());
    }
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
