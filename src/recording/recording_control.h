// CRecordingControl: recording without the window. It opens the database, runs the 100 ms
// socket timer, registers every server, owns the recorders (through recorderList) and the
// event journal of the recording, and holds every event the connections deliver.
//
// Every event goes into the journal first (one write, so a killed program loses nothing),
// and the journal is drained into the database in transactions that also write the
// journal's position into RecordingProgress: rows and position are committed together,
// and at every connect the position is read back, so whatever moment a kill or a lost
// connection chose, nothing is stored twice and nothing is left out. Without grouping
// ("GroupCommitMs" 0) what waits is stored at once; with it, once the group is
// GroupCommitMs old or 20,000 entries large. A buffer's 770 waits only until its events
// are durable in the journal.
//
// While the database cannot take the events they wait in the journal: the connection is
// lost (then the control reconnects by itself after a growing pause, without dialogs),
// or the database refuses them (one error dialog, then tried again after a growing pause
// of 10 s up to 60 s, without a restart), or the user gave up in an error dialog
// ("Abbrechen", until the next start). A row that the database refuses on its own, while
// the rows after it are stored, is set aside into the rejected events beside the journal.
// The database calls of the drain run on the database writer's thread, so a slow or
// frozen database holds the event loop for at most a bounded wait; connecting and
// registration stay on the loop, made only while the writer is idle. The recording
// session owns and drives it (for the list view's command 32788, and for
// veltrana-recorder).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "config/rfid_server.h"
#include "db/event_row.h"
#include "db/recording_progress.h"
#include "platform/messages.h"
#include "recording/commit_group.h"
#include "recording/database_link.h"
#include "recording/event_journal.h"
#include "recording/journal_drain.h"
#include "recording/recording_notices.h"
#include "recording/rejected_events.h"
#include "recording/run_servers.h"
#include "recording/status_notices.h"
#include "recording/store_outcome.h"
#include "recording/unacknowledged_buffers.h"
#include "recording/wait_budget.h"
#include "recording/writer_jobs.h"

class CEventStore;
class CRfidServerConnection;
class RfidServer;
struct TagEvent;

struct RecordingHooks {
    // What the status bar and the tray tip say about the database: string stringId
    // formatted with the number of waiting events, or stringId 0 when all is well again.
    std::function<void(unsigned stringId, int waiting)> showDatabaseState;
    // Once per tick while status messages have marked recorders (StatusNotices): the
    // status cells of their rows are to be rewritten.
    std::function<void()> showStatusChanges;
    // Whether the window is shown (neither minimised nor hidden): then a login that the
    // start did not get is asked for again when an attempt without it fails.
    std::function<bool()> isWindowShown;
    // How long one transaction of the database writer took, from its first statement to
    // its commit; told on the event loop once its job has ended.
    std::function<void(std::chrono::steady_clock::duration)> committedIn;
    // Around the control's own database work (a drain that an event started, a single
    // insert): string stringId, formatted with value, where the user sees it.
    std::function<void(unsigned stringId, int value)> showStatusText;
};

class CRecordingControl : public platform::CMsgTarget {
public:
    static constexpr std::uintptr_t IDT_SOCKET_TICK = 1541;
    static constexpr unsigned kTickPeriodMs = 100;
    // How long the event loop waits for a job it handed to the database writer before it
    // goes on (the writer goes on with it, the loop takes its end on a later tick).
    static constexpr std::chrono::milliseconds kWriterWait = recording::CWaitBudget::kWriterWait;
    // The most the loop waits for stores of single events in a row, before it goes on
    // and leaves what arrives to the writer's batches; it refills with half the time
    // that passes otherwise.
    static constexpr std::chrono::milliseconds kWaitBudget = recording::CWaitBudget::kBudget;

    // Storing, Reconnecting, Retrying, Held, or (only as State()) NotAnswering.
    using DatabaseState = recording::DatabaseState;

    explicit CRecordingControl(CEventStore& store);
    // Destroys recorders that still run and closes the journal, flushed.
    ~CRecordingControl() override;

    // Opens the database (creating what is missing), starts the timer, makes every
    // server's recorder, registers the servers in Devices and opens the journal. When the
    // database cannot be opened, recording runs all the same: into the journal, and the
    // servers are registered once the control has reached the database again. 1 =
    // recording runs; 0 = the data source does not exist, the user gave up ("Abbrechen"
    // in the error dialog), or another process records into the journal of this
    // recording (configurationPath into the data source): nothing was started.
    int Start(const std::vector<RfidServer*>& servers, const std::string& configurationPath = {});
    // Reads what the servers have sent (at most 2 s), then closes the database, kills the
    // timer, unlinks the records from their recorders, stops and destroys the recorders,
    // and flushes and closes the journal.
    void Stop(const std::vector<RfidServer*>& servers);
    // Reads every event waiting in the connections' sockets, for at most 2 s, and stores
    // or journals it; before the program ends with recording on.
    void ReadArrivedEvents();
    // Starts the recorders in slices: the first one now, then one per tick.
    void StartAllRecorders(platform::CMsgTarget* window);
    // Recorders that still wait for their slice of the start.
    std::size_t RecordersWaitingToStart() const { return runServers.WaitingToStart(); }
    void StopAllRecorders();

    // An event delivered by a connection (WM_TAG_EVENT). 1 = held durably: stored, or in
    // the journal; 0 = lost. While not running: InsertEvent of the store.
    int InsertEvent(int deviceId, const TagEvent* event);

    // WM_SOCKET_STATUS: marks recorder for the next tick; false when it is no recorder
    // of this run.
    bool NoteStatus(const void* recorder) { return running && runServers.Notices().Note(recorder); }
    const recording::CStatusNotices& StatusNotices() const { return runServers.Notices(); }

    // Timer 1541: ticks every socket, passes on the status changes, flushes the journal,
    // reconnects or replays.
    void OnTimer(std::uintptr_t timerId) override;
    // The journal's failure and the login asked for again, from the event loop.
    platform::LRESULT WindowProc(unsigned message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;
    void Tick();

    // Waits up to bound for the database writer's job to end; true when none runs. A tick
    // that a test drives stands for the timer's period with it.
    bool WaitForWriter(std::chrono::milliseconds bound) { return jobs.WaitIdle(bound); }

    // The guard before a 770: the journal flushed, and nothing of connection lost.
    bool MayAcknowledgeBuffer(const CRfidServerConnection& connection);

    bool IsRunning() const { return running; }
    std::uintptr_t SocketTimer() const { return socketTimer; }
    DatabaseState State() const;
    std::size_t WaitingEvents() const { return journal.PendingCount(); }
    int ReconnectAttempts() const { return link.Attempts(); }
    // An attempt to reach the database is waiting for its server.
    bool ReconnectPending() const { return link.AttemptPending(); }
    const recording::CReconnectSchedule& Schedule() const { return link.Schedule(); }
    CEventJournal& Journal() { return journal; }
    // Set when this run posted command 32788 itself (after "Abbrechen").
    bool StopPosted() const { return stopPosted; }
    // The "GroupCommitMs" of this run (read at Start); 0 = every event stored at once.
    int GroupCommitMs() const { return group.GroupCommitMs(); }
    // Bytes of the journal's segment files.
    std::uint64_t JournalBytes() const { return journal.SizeInBytes(); }
    // Events set aside as refused by the database in this run, and where they go.
    long RejectedEvents() const { return rejected.Count(); }
    const recording::CRejectedEvents& Rejected() const { return rejected; }
    // Transactions committed in this run.
    long Commits() const { return drain.Commits(); }
    // Ticks of the pause before the next try while Retrying.
    int RetryPauseTicks() const { return link.RetryPauseTicks(); }
    // The database's message of the last failure (empty after none).
    const std::string& LastDiagnostics() const { return link.LastDiagnostics(); }

    void SetHooks(RecordingHooks newHooks) { hooks = std::move(newHooks); }

private:
    using Outcome = recording::StoreOutcome;

    // InsertEvent for a running recording: into the journal (as kind), and stored when
    // due. sender, when given, is the event's server.
    int HoldEvent(int deviceId, const TagEvent* event, const recording::RecordedServer* sender,
                  JournalLineKind kind);
    recording::CUnacknowledgedBuffers::Hold HolderFor(int deviceId,
                                                      const recording::RecordedServer* server);
    // The server whose connection delivers event in a buffered fetch, or null.
    const recording::RecordedServer* BufferedSender(const TagEvent* event) const;

    // A single row in autocommit, for an event that the journal could not take.
    Outcome TryStore(const EventRow& row);
    bool AppendToJournal(const recording::RecordedServer* server, const EventRow& row,
                         JournalLineKind kind);
    // Hands a drain of what waits in the journal to the writer (CJournalDrain),
    // unless one runs, and waits for it a bounded time; shown = with the status texts of
    // an insert.
    void DrainJournal(bool shown);
    // On the event loop: what the writer's job that ended found.
    void CollectWriter();
    // What the drain found (failures, rows set aside), and the connect (registration,
    // the database's position).
    void CollectDrain(const recording::CJournalDrain::Result& result, bool shown);
    void CollectConnect(const recording::CWriterJobs::ConnectResult& result);
    // Ends a running job of the writer after its statement and waits for it.
    void StopWriter();
    // Lost or Failed for the failure just seen on the store's connection.
    Outcome Classify(const std::string& sqlState);
    void HandleFailure(Outcome outcome);
    void ReportRejected(const JournalEntry& entry, const std::string& diagnostics);
    // Gives every server of this run its DeviceID in Devices.
    void RegisterServers();
    // The database's position given to the journal.
    void ApplyProgress(const db::JournalProgress& stored);
    // After a connect: the progress table and row, and the journal's stored position from
    // it; false (and the failure handled) when that failed.
    bool SyncWithDatabase();
    void EnterReconnecting();
    // State Retrying: the next try after a growing pause; one error dialog per failure,
    // at once or posted when the failure came in the tick.
    void EnterRetrying(const std::string& diagnostics);
    // The error dialog; "Abbrechen" asks for the stop of the recording.
    void ShowStatementFailure(const std::string& diagnostics);
    // Starts an attempt to reach the database when none runs; FinishReconnect connects
    // the store once an attempt has reached it.
    void TryReconnect();
    void FinishReconnect();
    void ReportState();
    // Shows text in a warning box from the event loop, never inside the tick.
    void PostNotice(std::string text);
    // After a failed attempt: the login dialog, posted, when a login is still missing and
    // the window is shown; OnLoginAsked tries at once with what was entered.
    void AskLoginIfMissing();
    void OnLoginAsked();
    // Opens the journal of this recording; Locked when another process holds it.
    CEventJournal::OpenResult OpenJournal();

    CEventStore& store;
    recording::CUnacknowledgedBuffers unacknowledged;
    CEventJournal journal;
    db::CRecordingProgress progress;
    recording::CRejectedEvents rejected;
    std::string configurationPath;
    // The servers of this run: their recorders, start, status marks and DeviceIDs.
    recording::CRunServers runServers;
    // The writer's part: batches from the journal into the database.
    recording::CJournalDrain drain{store, journal, progress, runServers.Directory(), rejected};
    // The database's state, the reconnection and what belongs to a failure.
    recording::CDatabaseLink link;
    bool running = false;
    bool stopPosted = false;
    bool ticking = false;
    // The stop reads what has arrived: events stay in the journal until the drain.
    bool stopping = false;
    int journalRetryTicks = 0;
    // The status texts, the warnings and dialogs posted, and what is shown once.
    recording::CRecordingNotices notices;
    std::uintptr_t socketTimer = 0;
    // When what waits in the journal is stored, and the backlog beside the groups.
    recording::CCommitGroup group;
    // How long the loop waits for the drains it hands over.
    recording::CWaitBudget waitBudget;
    RecordingHooks hooks;
    // Last: its thread ends before anything that a job uses goes.
    recording::CWriterJobs jobs{store, drain, progress};
};
