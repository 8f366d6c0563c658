// CRecordingControl: recording without the window. It opens the database, runs the 100 ms
// socket timer, registers every server, owns the recorders (through recorderList) and the
// event journal of the data source, and stores every event the connections deliver.
//
// An event that cannot be stored now goes to the journal: the connection to the database
// is lost (then the control reconnects by itself after a growing pause, without
// dialogs), a statement failed for another reason (one error dialog; the journal waits
// for the next recording start), or the user gave up in an error dialog ("Abbrechen").
// The journal is replayed, oldest first, whenever the database is usable again, also at
// the start after a crash. The recording session owns and drives it (for the list view's
// command 32788, and for veltrana-recorder).
//
// With grouped commits ("GroupCommitMs" above 0) every event goes to the journal first
// (one plain write, so a killed program loses nothing) and waits there; the journal is
// drained at least every GroupCommitMs milliseconds and before every buffer
// acknowledgement (770). The journal is the only place where events wait: one drain, in
// transactions of up to 1,000 entries, stores a group, an outage's backlog and what an
// earlier run left alike. A failed transaction is rolled back and handled like a failed
// insert.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "db/event_row.h"
#include "platform/messages.h"
#include "recording/connect_attempt.h"
#include "recording/event_journal.h"
#include "recording/reconnect_schedule.h"
#include "recording/server_directory.h"
#include "recording/start_queue.h"
#include "recording/status_notices.h"
#include "recording/unacknowledged_buffers.h"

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
};

class CRecordingControl : public platform::CMsgTarget {
public:
    static constexpr std::uintptr_t IDT_SOCKET_TICK = 1541;
    static constexpr unsigned kTickPeriodMs = 100;

    enum class DatabaseState {
        Storing,      // events go to the database (the journal drains on the ticks)
        Reconnecting, // connection lost: events go to the journal until it stands again
        Held,         // a statement failed or the user gave up: journal until the next start
    };

    explicit CRecordingControl(CEventStore& store);
    // Destroys recorders that still run and closes the journal, flushed.
    ~CRecordingControl() override;

    // Opens the database (creating what is missing), starts the timer, makes every
    // server's recorder, registers the servers in Devices and opens the journal. When the
    // database cannot be opened, recording runs all the same: into the journal, and the
    // servers are registered once the control has reached the database again. 1 =
    // recording runs; 0 = the data source does not exist or the user gave up
    // ("Abbrechen" in the error dialog), nothing was started.
    int Start(const std::vector<RfidServer*>& servers);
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
    std::size_t RecordersWaitingToStart() const { return startQueue.Waiting(); }
    void StopAllRecorders();

    // An event delivered by a connection (WM_TAG_EVENT). 1 = held durably: stored, or in
    // the journal; 0 = lost. While not running: InsertEvent of the store.
    int InsertEvent(int deviceId, const TagEvent* event);

    // WM_SOCKET_STATUS: marks recorder for the next tick; false when it is no recorder
    // of this run.
    bool NoteStatus(const void* recorder) { return running && statusNotices.Note(recorder); }
    const recording::CStatusNotices& StatusNotices() const { return statusNotices; }

    // Timer 1541: ticks every socket, passes on the status changes, flushes the journal,
    // reconnects or replays.
    void OnTimer(std::uintptr_t timerId) override;
    // The journal's failure and the login asked for again, from the event loop.
    platform::LRESULT WindowProc(unsigned message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;
    void Tick();

    // The guard before a 770: the journal flushed, and nothing of connection lost.
    bool MayAcknowledgeBuffer(const CRfidServerConnection& connection);

    bool IsRunning() const { return running; }
    std::uintptr_t SocketTimer() const { return socketTimer; }
    DatabaseState State() const { return state; }
    std::size_t WaitingEvents() const { return journal.PendingCount(); }
    int ReconnectAttempts() const { return reconnectAttempts; }
    // An attempt to reach the database is waiting for its server.
    bool ReconnectPending() const { return reconnectAttempt.IsRunning(); }
    const recording::CReconnectSchedule& Schedule() const { return schedule; }
    CEventJournal& Journal() { return journal; }
    // Set when this run posted command 32788 itself (after "Abbrechen").
    bool StopPosted() const { return stopPosted; }
    // The "GroupCommitMs" of this run (read at Start); 0 = every event stored at once.
    int GroupCommitMs() const { return groupCommitMs; }

    void SetHooks(RecordingHooks newHooks) { hooks = std::move(newHooks); }

private:
    enum class Outcome { Stored, Lost, Failed };

    // InsertEvent for a running recording: stored, or into the journal. sender, when
    // given, is the event's server.
    int HoldEvent(int deviceId, const TagEvent* event,
                  const recording::RecordedServer* sender = nullptr);
    recording::CUnacknowledgedBuffers::Hold HolderFor(int deviceId,
                                                      const recording::RecordedServer* server);
    // The buffered event being held is in the journal: its note is written now, before a
    // dialog opens.
    void NoteHeldNow();
    // The server whose connection delivers event in a buffered fetch, or null.
    const recording::RecordedServer* BufferedSender(const TagEvent* event) const;

    Outcome TryStore(const EventRow& row);
    // Lost or Failed for the failure just seen (its SQLSTATE and diagnostics).
    Outcome Classify(const std::string& sqlState);
    int Journalize(const recording::RecordedServer* server, const EventRow& row);
    bool AppendToJournal(const recording::RecordedServer* server, const EventRow& row);
    // Grouped commits: the event into the journal and the waiting group; false when the
    // journal cannot take it.
    bool Group(const recording::RecordedServer* server, const EventRow& row);
    // Whether the waiting entries are to be stored by when: always without grouping, else
    // once the group is due (entries of an outage or an earlier run are due at once).
    bool GroupDueBy(std::chrono::steady_clock::time_point when) const;
    // Stores what waits in the journal (ReplayInTransactions); a grouped commit shows the
    // status texts of an insert.
    void DrainJournal();
    Outcome StoreInTransaction(const std::vector<EventRow>& rows);
    void HandleFailure(Outcome outcome);
    // Replays the journal, oldest first, in transactions of up to 1,000 entries; an entry
    // counts as stored only once its transaction is committed.
    void ReplayInTransactions();
    // Gives every server of this run its DeviceID in Devices.
    void RegisterServers();
    void EnterReconnecting();
    // State Held; the error dialog at once, or posted when the failure came in the tick.
    void HoldAfterFailure(const std::string& diagnostics);
    // The error dialog; "Abbrechen" asks for the stop of the recording.
    void ShowStatementFailure(const std::string& diagnostics);
    // Starts an attempt to reach the database when none runs; FinishReconnect connects
    // the store once an attempt has reached it.
    void TryReconnect();
    void FinishReconnect();
    // Reads the next count journal entries of a replay into batch while the database
    // stores, entries wait and the slice ending at deadline lasts; false ends the replay.
    bool NextReplayBatch(std::size_t count, std::chrono::steady_clock::time_point deadline,
                         std::vector<CEventJournal::Pending>& batch);
    int DeviceIdFor(const JournalEntry& entry, bool& lost);
    void ReportState();
    void PostJournalFailure();
    // Shows text in a warning box from the event loop, never inside the tick.
    void PostNotice(std::string text);
    // After a failed attempt: the login dialog, posted, when a login is still missing and
    // the window is shown; OnLoginAsked tries at once with what was entered.
    void AskLoginIfMissing();
    void OnLoginAsked();
    void OpenJournal();

    CEventStore& store;
    CEventJournal journal;
    recording::CUnacknowledgedBuffers unacknowledged;
    // Set while a buffered event is being held: writes its note.
    const std::function<void()>* heldNotice = nullptr;
    recording::CServerDirectory directory;
    recording::CReconnectSchedule schedule;
    recording::CStatusNotices statusNotices;
    recording::CConnectAttempt reconnectAttempt;
    recording::CStartQueue startQueue;
    std::unordered_set<const CRfidServerConnection*> undurable;
    DatabaseState state = DatabaseState::Storing;
    bool running = false;
    bool stopPosted = false;
    bool journalFailureShown = false;
    bool journalFailurePending = false;
    // The error dialog of a failure in the tick, posted and not yet shown.
    bool statementFailurePosted = false;
    std::string statementFailureText;
    bool ticking = false;
    // The servers of this run have their DeviceIDs (the database was reached).
    bool registered = false;
    // The stop reads what has arrived: events go to the journal first.
    bool stopping = false;
    // A login is needed and the start did not get one; the dialog for it is posted.
    bool loginMissing = false;
    bool loginAsked = false;
    int journalRetryTicks = 0;
    // Warnings posted and not yet shown, oldest first.
    std::deque<std::string> notices;
    std::string lastDiagnostics;
    int reconnectAttempts = 0;
    std::uintptr_t socketTimer = 0;
    unsigned shownStateString = 0;
    int shownWaiting = -1;
    int groupCommitMs = 0;
    std::vector<EventRow> replayRows;
    // The journal holds entries that are no group of grouped commits: an outage's, a held
    // statement's or an earlier run's, which may take many slices to drain.
    bool journalBacklog = false;
    // When the group that the first waiting entry began is to be stored.
    std::chrono::steady_clock::time_point groupDue;
    RecordingHooks hooks;
};
