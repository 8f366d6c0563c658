// CWriterJobs: the jobs the recording hands to the database writer's thread, and what
// they found. A drain stores what waits in the journal (CJournalDrain); a connect makes the
// store's connection once an attempt has reached the database, with the tables and the
// servers' registration at the first reach of a run, and reads the database's position.
// Both take the store's connection only once no command (export, import) holds it.
//
// One job at a time. What it found is taken on the event loop, once, after it has ended
// (the writer's mutex orders the two, so the results need no lock of their own).
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "config/rfid_server.h"
#include "db/recording_progress.h"
#include "db/registration_result.h"
#include "recording/database_writer.h"
#include "recording/journal_drain.h"

class CEventStore;

namespace recording {

class CWriterJobs {
public:
    enum class Job { None, Drain, Connect };

    // What a connect found.
    struct ConnectResult {
        bool registered = false;
        DeviceRegistrationResult registration;
        bool prepared = false;
        db::JournalProgress stored;
        std::string diagnostics;
    };

    // What the job that ended found.
    struct Finished {
        Job job = Job::None;
        CJournalDrain::Result drain;
        // The drain was handed over with the status texts of an insert.
        bool shown = false;
        ConnectResult connect;
    };

    CWriterJobs(CEventStore& store, CJournalDrain& drain, db::CRecordingProgress& progress);

    // Hands the writer a drain of up to limit entries; false while a job runs.
    bool StartDrain(std::size_t limit, bool shown);
    // Hands the writer the connect; firstReach with the tables and the registration of
    // records. False while a job runs.
    bool StartConnect(bool firstReach, std::vector<RfidServer> records);
    // What the job that ended since the last call found, once; job None when none ended.
    Finished TakeFinished();

    bool Busy() const { return writer.Busy(); }
    // Waits up to bound for the running job; true when none runs.
    bool WaitIdle(std::chrono::milliseconds bound) { return writer.WaitIdle(bound); }
    std::chrono::steady_clock::duration RunningFor() const { return writer.RunningFor(); }
    // The running job ends after its statement; nothing more is written by it.
    void RequestCancel() { writer.RequestCancel(); }
    // Ends a running job after its statement and waits for it.
    void Stop();

private:
    void Drain(std::size_t limit);
    void Connect(bool firstReach, const std::vector<RfidServer>& records);
    // Takes the connection for a job; false when asked to end meanwhile.
    bool Lock(std::unique_lock<std::recursive_mutex>& inUse);

    CEventStore& store;
    CJournalDrain& drain;
    db::CRecordingProgress& progress;
    Job running = Job::None;
    // Written by the job on the writer, read on the loop once it has ended.
    CJournalDrain::Result drainResult;
    bool drainShown = false;
    ConnectResult connectResult;
    // Last: it ends its thread before anything that a job uses goes.
    CDatabaseWriter writer;
};

} // namespace recording
