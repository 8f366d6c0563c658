// CJournalDrain: the database writer's part of the recording. It takes the waiting entries
// of the journal, oldest first, and stores them in transactions that also write the
// recording's journal position (db/recording_progress.h), so rows and position are
// committed together: into PostgreSQL by COPY on a libpq connection of its own, else by
// INSERT on the store's connection. A transaction that the database refuses is halved
// until the refused row stands alone; a row refused on its own is set aside into the
// rejected events and the rows after it go on.
//
// It runs on the writer's thread only, while the job holds the store's connection; what it
// found is handed back as a Result, for the event loop to act upon.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/event_row.h"
#include "db/pg_copy_writer.h"
#include "db/recording_progress.h"
#include "recording/event_journal.h"
#include "recording/rejected_events.h"
#include "recording/server_directory.h"
#include "recording/store_outcome.h"

class CEventStore;

namespace recording {

class CJournalDrain {
public:
    struct Result {
        StoreOutcome outcome = StoreOutcome::Stored;
        // The database's message of the failure that ended the drain.
        std::string diagnostics;
        // At least one transaction was committed.
        bool committed = false;
        // Entries set aside, with the database's message.
        std::vector<std::pair<JournalEntry, std::string>> rejected;
        // How long each committed transaction took, from its first statement on.
        std::vector<std::chrono::steady_clock::duration> commitTimes;
        // How long the last transaction of a single row took, when there was one.
        std::optional<std::chrono::steady_clock::duration> singleRowTime;
    };

    CJournalDrain(CEventStore& store, CEventJournal& journal, db::CRecordingProgress& progress,
                  CServerDirectory& directory, CRejectedEvents& rejected);

    // Stores up to limit waiting entries; stopRequested, asked before every transaction,
    // ends it early.
    Result Drain(std::size_t limit, std::function<bool()> stopRequested);

    // A new run: transactions start small again, nothing is committed yet.
    void Reset();
    // The store's connection is gone: the COPY connection goes too, and transactions
    // start small again.
    void ConnectionLost();
    // After a refusal: transactions start small again.
    void ShrinkBatches() { batchLimit = kFirstBatch; }

    // Transactions committed since Reset.
    long Commits() const { return commits; }

private:
    static constexpr std::size_t kFirstBatch = 1000;

    void ReplayInTransactions(std::size_t limit);
    // Reads the next count entries into batch while entries wait and no stop is asked.
    bool NextReplayBatch(std::size_t count, std::vector<CEventJournal::Pending>& batch);
    // replayRows = the rows of batch from first on, with their DeviceIDs; false when the
    // connection was lost meanwhile.
    bool RowsOf(const std::vector<CEventJournal::Pending>& batch, std::size_t first);
    int DeviceIdFor(const JournalEntry& entry, bool& lost);
    // The rows and the journal position end in one transaction.
    StoreOutcome StoreInTransaction(const std::vector<EventRow>& rows, CEventJournal::Position end);
    // PostgreSQL: the COPY connection, made once per connect of the store; false when
    // there is none (then the rows go by INSERT).
    bool CopyWriterReady();
    StoreOutcome StoreByCopy(const std::vector<EventRow>& rows, CEventJournal::Position end,
                             std::chrono::steady_clock::time_point began);
    // Whether the store's connection is one to PostgreSQL (asked once per connect).
    bool IsPostgreSql();
    // The failure just seen on the store's connection.
    StoreOutcome Classify(const std::string& sqlState);
    void Committed(CEventJournal::Position end, std::size_t count);
    // A row refused alone: set aside when the row after it can be stored without it, or
    // after kAloneAttempts refusals of its own; true when it was.
    bool SetAsideIfAlone(const CEventJournal::Pending& refused);
    bool SetAside(const CEventJournal::Pending& refused, const std::string& diagnostics,
                  CEventJournal::Position end, std::size_t count);

    CEventStore& store;
    CEventJournal& journal;
    db::CRecordingProgress& progress;
    CServerDirectory& directory;
    CRejectedEvents& rejected;
    std::function<bool()> stopRequested;
    Result result;
    std::vector<EventRow> replayRows;
    std::size_t batchLimit = kFirstBatch;
    int aloneFailures = 0;
    std::string lastSqlState;
    int lastNativeError = 0;
    std::string lastDiagnostics;
    unsigned dbmsKnownOn = 0;
    bool postgreSql = false;
    db::CPgCopyWriter copyWriter;
    unsigned copyTriedOn = 0;
    // Counted on the writer, read on the event loop.
    std::atomic<long> commits = 0;
};

} // namespace recording
