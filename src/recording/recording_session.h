// CRecordingSession: the recording engine without a window. It owns the event store, the
// recording control and (through it) the recorders, and it is the message target of every
// connection: socket notices and finished look-ups go to the socket layer, status notices
// mark their recorders for the next tick, tag events go to the control. Whoever shows the
// recording (the device list, the main window and its tray icon, the service program)
// starts and stops the session and connects to its signals: any number of observers, none
// of which can replace another's.
//
// A connection delivers its event while the event is being read; a dialog opened inside
// that delivery runs a message loop, and a stop requested meanwhile waits until the
// outermost delivery has returned (the delivering connection must outlive its record).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unordered_map>

#include <QObject>

#include "datasource/database_settings.h"
#include "platform/messages.h"
#include "recording/recording_claim.h"
#include "recording/recording_control.h"

class CEventStore;
class CDeviceRecorder;
class CRfidServerRecorder;
class RfidServer;

// One server of the running recording, as a status query reports it.
struct RecordedServerReport {
    std::string host;
    int port = 0;
    std::string statusText;
    bool connected = false;
    // Events of this run held durably: stored, or waiting in the journal.
    long events = 0;
};

// The events of a run so far: what the servers delivered, by class, and of the valid
// ones those held durably (stored, or waiting in the journal).
struct RecordedEventTotals {
    long receivedBuffered = 0;
    long receivedDirect = 0;
    long invalid = 0;
    long heldBuffered = 0;
    long heldDirect = 0;
};

// The servers of a run: recorders made, connected now, held back by the descriptor budget.
struct RecordedServerCounts {
    int configured = 0;
    int connected = 0;
    int heldBack = 0;
};

// Its signals are emitted on the event loop's thread, inside the work they tell of (a status
// text inside the delivery of an event, say): observers are connected directly.
class CRecordingSession : public QObject, public platform::CMsgTarget {
    Q_OBJECT
public:
    CRecordingSession();
    ~CRecordingSession() override;

    // Opens the database, registers every server and starts its recorder with this
    // session as its window; a server listed twice gets one recorder, which all its
    // records show. 1 = recording runs; 0 = nothing was started. With a
    // configurationPath the recording of that file into the data source is claimed
    // first: while another program records them, a message says so and nothing starts.
    // Between a status text of database work and "Bereit", whatever the outcome.
    int Start(const std::vector<RfidServer*>& servers, const std::string& configurationPath = {});
    // Stops and destroys the recorders and closes the database and the journal.
    void Stop(const std::vector<RfidServer*>& servers);
    bool IsRunning() const { return control.IsRunning(); }
    // At the end of the program without a stop: destroys every recorder that still runs.
    void DestroyRecorders();

    // A stop asked for while an event is being delivered: true when it has to wait; it is
    // then posted as command 32788 to the command target once the delivery has returned.
    bool DeferStop();

    // While paused (the window minimised), status notices mark nothing.
    void PauseStatusNotices(bool paused) { statusPaused = paused; }

    platform::LRESULT WindowProc(unsigned message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;
    void OnTimer(std::uintptr_t timerId) override;

    // The event store, for the database dialogs, the statistics and the transfers.
    CEventStore& Store() { return *store; }
    CDatabaseSettings& DatabaseSettings();
    void LoadDatabaseSettings();
    void SaveDatabaseSettings();
    // The next start of recording runs unattended (-R, a service): see the event store.
    void MarkUnattendedStart();
    // Receives command 32788 when recording is to stop (after "Abbrechen", after a
    // deferred stop).
    void SetCommandTarget(platform::CMsgTarget* target);

    CRecordingControl& Control() { return control; }
    const CRecordingControl& Control() const { return control; }

    // The questions the session asks while it works are properties, each set by whoever can
    // answer it; unset, the answer is no. They are not given at construction because the
    // application makes the session before the window that answers them, and one setter
    // per question leaves the others' answers alone.
    //
    // Whether the window is shown: then a missing login is asked for again at a reconnect.
    void SetWindowShownQuery(std::function<bool()> query) { isWindowShown = std::move(query); }
    // Asked between the statements of a long registration: true ends it (the program is
    // about to end).
    void SetStopRequest(std::function<bool()> request);

    // Database work of the session, or of a command on its store (statistics, export,
    // import): string stringId, formatted with value, told as StatusTextShown.
    void ShowStatusText(unsigned stringId, int value = 0);

    // Every server of the run in configuration order; empty while not recording.
    std::vector<RecordedServerReport> Report() const;
    // Servers logged in and reporting now.
    int ConnectedServers() const;
    RecordedServerCounts ServerCounts() const;
    RecordedEventTotals EventTotals() const;

signals:
    // Around database work: string stringId, formatted with value, where the user sees it.
    void StatusTextShown(unsigned stringId, int value);
    // The database state while recording: string stringId formatted with the number of
    // waiting events, or stringId 0 when all is well again.
    void DatabaseStateChanged(unsigned stringId, int waiting);
    // Once per tick while recorders reported a change of their status text; which ones
    // Control().StatusNotices() says until the signal has returned.
    void ServerStatusesChanged();
    // How long one transaction of the database writer took, from its first statement to
    // its commit.
    void TransactionCommitted(std::chrono::steady_clock::duration took);

private:
    int StartRecording(const std::vector<RfidServer*>& servers,
                       const std::string& configurationPath);
    platform::LRESULT DeliverTagEvent(platform::WPARAM wParam, platform::LPARAM lParam);
    // "Abbrechen" in an insert's error dialog: a recording that runs has its stop posted
    // (command 32788 to the command target); true when it ran.
    bool PostStopWhileRecording();
    void TrackRecorders(const std::vector<RfidServer*>& servers);

    std::unique_ptr<CEventStore> store;
    CRecordingControl control;
    recording::CRecordingClaim claim;
    // The recorders of the run in configuration order, their held events, and the slot of
    // each by the address of the record its connection delivers.
    std::vector<CRfidServerRecorder*> recorders;
    std::vector<long> heldEvents;
    long heldBuffered = 0;
    long heldDirect = 0;
    std::unordered_map<const void*, std::size_t> slotOfRecord;
    platform::CMsgTarget* commandTarget = nullptr;
    bool statusPaused = false;
    // Events being delivered right now (nested through modal dialogs), and a stop that
    // waits for them.
    int deliveryDepth = 0;
    bool stopPending = false;
    std::function<bool()> isWindowShown;
};

namespace recording {

// The status text of a recorder; empty for none.
std::string StatusTextOf(CDeviceRecorder* recorder);

} // namespace recording
