// How the recording control holds the events the connections deliver: every event goes
// into the journal first, and the one drain (recording/journal_drain.h) stores what waits
// there on the database writer's thread; what it finds (the outcome, rows set aside) is
// handed back through the writer's jobs (recording/writer_jobs.h) and acted upon by the
// event loop in CollectDrain.
#include "recording/recording_control.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "config/rfid_server.h"
#include "db/event_row.h"
#include "db/event_store.h"
#include "link/rfid_server_connection.h"
#include "odbc/quiet_connection.h"
#include "platform/message_box.h"
#include "res/filled_text.h"
#include "res/strings.h"

namespace {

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
    const recording::RecordedServer* server = runServers.Directory().ByRecord(event);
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
    const recording::CServerDirectory& directory = runServers.Directory();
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
        group.Appended(now, journal.PendingCount(), startsGroup);
        if (!link.IsStoring()) {
            // It waits beyond this moment: the ticks drain it, after their live read.
            group.MarkBacklog();
        }
        // Without grouping what waits is stored at once; a group once it is due or large.
        // A backlog is the ticks' work, so that one event does not hold the other
        // connections while a slice of it drains.
        if (link.IsStoring() && !stopping && group.StoreAtOnce(now, journal.PendingCount())) {
            DrainJournal(true);
        }
        return 1;
    }
    // The journal cannot take it: stored at once as a single row, while the database can
    // and the writer has let go of the connection.
    if (link.IsStoring() && jobs.Busy()) {
        jobs.WaitIdle(kWriterWait);
        CollectWriter();
    }
    if (link.IsStoring() && !jobs.Busy()) {
        ShowStatusText(hooks, res::str::DatabaseAccess);
        const Outcome outcome = TryStore(row);
        ShowStatusText(hooks, res::str::Ready);
        if (outcome == Outcome::Stored) {
            return 1;
        }
        HandleFailure(outcome);
    }
    if (server && server->connection) {
        runServers.MarkUndurable(server->connection);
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
    notices.JournalFailed();
    return false;
}

void CRecordingControl::DrainJournal(bool shown) {
    CollectWriter();
    if (!link.IsStoring() || !link.ProgressKnown() || journal.PendingCount() == 0 || jobs.Busy()) {
        // A drain that runs takes what was appended meanwhile, or the next tick does.
        return;
    }
    // A drain that an event started stands for the inserts it replaces: the status bar
    // says so, as around a single insert; a backlog drains on the ticks without it.
    if (shown) {
        ShowStatusText(hooks, res::str::DatabaseAccess);
    }
    // A group is what waits now; without grouping, a backlog or at the stop the writer
    // goes on while anything waits.
    jobs.StartDrain(group.DrainLimit(journal.PendingCount(), stopping), shown);
    // The loop waits for it while the database keeps up and the budget lasts; what arrives
    // meanwhile joins the writer's next batch (recording/wait_budget.h).
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::milliseconds wait = waitBudget.WaitNow(now);
    if (wait == std::chrono::milliseconds::zero()) {
        return;
    }
    const bool idle = jobs.WaitIdle(wait);
    waitBudget.Waited(std::chrono::steady_clock::now() - now);
    if (idle) {
        CollectWriter();
    }
}

void CRecordingControl::CollectWriter() {
    recording::CWriterJobs::Finished finished = jobs.TakeFinished();
    switch (finished.job) {
    case recording::CWriterJobs::Job::Drain:
        CollectDrain(finished.drain, finished.shown);
        break;
    case recording::CWriterJobs::Job::Connect:
        CollectConnect(finished.connect);
        break;
    case recording::CWriterJobs::Job::None:
        break;
    }
}

void CRecordingControl::CollectDrain(const recording::CJournalDrain::Result& result, bool shown) {
    if (result.outcome != Outcome::Stored) {
        link.SetLastDiagnostics(result.diagnostics);
    }
    if (result.singleRowTime) {
        waitBudget.NoteSingleRow(*result.singleRowTime);
    }
    if (shown) {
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
    group.Drained(journal.PendingCount());
    if (running && link.IsStoring()) {
        HandleFailure(result.outcome);
    }
}

void CRecordingControl::StopWriter() {
    jobs.Stop();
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
    if (notices.FirstRejection()) {
        PostNotice(res::Filled(res::LoadStr(res::str::EventRejected), {diagnostics, file}));
    }
}

bool CRecordingControl::MayAcknowledgeBuffer(const CRfidServerConnection& connection) {
    if (const recording::RecordedServer* server =
            runServers.Directory().ByRecord(&connection.Record())) {
        unacknowledged.EndOfFetch(server->host, server->port, connection.BufferFetches(),
                                  HolderFor(connection.DeviceId(), server));
    }
    // The buffer's events are in the journal: durable on disk before the server may
    // delete them. Whether they are stored yet does not matter.
    bool durable = journal.Flush();
    if (!durable) {
        notices.JournalFailed();
    }
    if (runServers.TakeUndurable(connection)) {
        durable = false;
    }
    return durable;
}
