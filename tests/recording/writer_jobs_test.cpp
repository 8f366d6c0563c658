// The jobs of the database writer on a real store: one at a time, a drain that waits for
// a command's hold on the connection and what it found taken once after it has ended, a
// drain asked to end before it got the connection, and the connect of a first reach with
// the tables, the registration and the database's position.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "config/rfid_server.h"
#include "db/event_row.h"
#include "db/event_store.h"
#include "db/recording_progress.h"
#include "event/tag_event.h"
#include "odbc_test_sources.h"
#include "recording/event_journal.h"
#include "recording/journal_drain.h"
#include "recording/rejected_events.h"
#include "recording/server_directory.h"
#include "recording/writer_jobs.h"
#include "test_environment.h"

using recording::CWriterJobs;

namespace {

// Upper limit for each WaitIdle here. The result is asserted, so a job that does not end within
// ten seconds counts as a failure.
constexpr auto kJobBound = std::chrono::milliseconds(10000);
constexpr const char* kHost = "127.0.0.1";
constexpr int kPort = 4001;

class WriterJobsTest : public dbtest::OnEachDatabase {
protected:
    // The order matters: the store needs its data source before it opens, the progress its key
    // before Prepare, and the journal the position stored in the database before the tests append
    // to it. The key contains the data source, so each database gets a position of its own. The
    // first server is registered and its id remembered, which the drains and the first-reach test
    // build on.
    void SetUpDatabase() override {
        store.SetDataSourceNameReader([this] { return dataSource; });
        ASSERT_EQ(store.OpenDatabase(1), 1);
        const std::string folder = testenv::MakeTempDir("writer-jobs");
        ASSERT_EQ(journal.Open(folder), CEventJournal::OpenResult::Opened);
        rejected.SetFolder(folder);
        progress.SetKey("writer-jobs|" + dataSource);
        db::JournalProgress stored;
        ASSERT_TRUE(progress.Prepare(stored));
        journal.SetStoredPosition({stored.segment, stored.offset});
        RfidServer server = recording::ServerRecord(kHost, kPort, 2, {});
        // RegisterServers takes pointers, so the local record has to live through the call. at(0)
        // throws when registration gave no id, instead of remembering a meaningless one.
        directory.RememberDeviceId(kHost, kPort, store.RegisterServers({&server}).ids.at(0));
    }
    // Runs before the members are destroyed, so jobs still exists here. Each test therefore ends
    // its job first, with WaitIdle or Stop, and no drain is left reading the journal when it
    // closes.
    void TearDown() override { journal.Close(); }

    void AppendEvents(int count) {
        for (int i = 0; i < count; ++i) {
            // The single tag byte is i + 1, so a count of 3 appends tags 1, 2 and 3. The row gets
            // -1 as its device id; host and port name the server.
            TagEvent event{1, {static_cast<std::uint8_t>(i + 1)}, 24, 5, 17, 0, 12, 0, 0, 1};
            ASSERT_TRUE(journal.Append(JournalLineKind::Event, kHost, kPort, 2, {},
                                       MakeEventRow(-1, event)));
        }
    }

    // The order of the members is a rule: progress refers to the store's connection, drain to the
    // five objects above it, and jobs to the drain. Destruction runs backwards, so jobs goes
    // first, while all it refers to still exists.
    CEventStore store;
    CEventJournal journal;
    db::CRecordingProgress progress{store.Connection()};
    recording::CRejectedEvents rejected;
    recording::CServerDirectory directory;
    recording::CJournalDrain drain{store, journal, progress, directory, rejected};
    CWriterJobs jobs{store, drain, progress};
};

TEST_P(WriterJobsTest, OneJobAtATimeAndWhatItFoundIsTakenOnce) {
    AppendEvents(3);
    {
        // A command holds the connection: the drain waits for it and nothing else starts.
        const std::lock_guard command(store.ConnectionInUse());
        // Starting succeeds although the connection is held: the job exists from here on and does
        // its waiting itself, so this thread is not blocked.
        ASSERT_TRUE(jobs.StartDrain(100, true));
        EXPECT_TRUE(jobs.Busy());
        EXPECT_FALSE(jobs.StartDrain(100, false));
        EXPECT_FALSE(jobs.StartConnect(false, {}));
        EXPECT_EQ(jobs.TakeFinished().job, CWriterJobs::Job::None);
    }
    // The inner scope has to end first. With the lock still held, this thread would wait for a
    // drain that is itself waiting for the lock.
    ASSERT_TRUE(jobs.WaitIdle(kJobBound));
    const CWriterJobs::Finished finished = jobs.TakeFinished();
    EXPECT_EQ(finished.job, CWriterJobs::Job::Drain);
    // The second argument of StartDrain comes back as shown: true here, false for the drain below.
    EXPECT_TRUE(finished.shown);
    EXPECT_TRUE(finished.drain.committed);
    EXPECT_EQ(finished.drain.outcome, recording::StoreOutcome::Stored);
    EXPECT_EQ(journal.PendingCount(), 0u);
    EXPECT_EQ(jobs.TakeFinished().job, CWriterJobs::Job::None);

    // The next drain starts with nothing of the one before.
    ASSERT_TRUE(jobs.StartDrain(100, false));
    ASSERT_TRUE(jobs.WaitIdle(kJobBound));
    const CWriterJobs::Finished empty = jobs.TakeFinished();
    // A drain over an empty journal still ends as a finished Drain job, but without a commit.
    EXPECT_EQ(empty.job, CWriterJobs::Job::Drain);
    EXPECT_FALSE(empty.shown);
    EXPECT_FALSE(empty.drain.committed);
}

TEST_P(WriterJobsTest, ADrainAskedToEndBeforeItHasTheConnectionStoresNothing) {
    AppendEvents(2);
    {
        const std::lock_guard command(store.ConnectionInUse());
        ASSERT_TRUE(jobs.StartDrain(100, true));
        // Stop is called while this thread still holds the connection, so it can return only if
        // the waiting drain gives up without it.
        jobs.Stop();
        EXPECT_FALSE(jobs.Busy());
    }
    const CWriterJobs::Finished finished = jobs.TakeFinished();
    EXPECT_EQ(finished.job, CWriterJobs::Job::Drain);
    EXPECT_FALSE(finished.drain.committed);
    // Both events stay pending in the journal, so a later drain can still store them.
    EXPECT_EQ(journal.PendingCount(), 2u);
}

TEST_P(WriterJobsTest, AFirstReachRegistersTheServersAndReadsThePosition) {
    // SetUpDatabase left the connection open; closing it gives the connect job something to do.
    store.Connection().Close();
    // The first record is the server that SetUpDatabase registered, the second differs from it by
    // port 4002 and is new. The ids come back in the order of the records.
    std::vector<RfidServer> records{recording::ServerRecord(kHost, kPort, 2, {}),
                                    recording::ServerRecord(kHost, kPort + 1, 2, "second")};
    ASSERT_TRUE(jobs.StartConnect(true, records));
    ASSERT_TRUE(jobs.WaitIdle(kJobBound));
    const CWriterJobs::Finished finished = jobs.TakeFinished();
    EXPECT_EQ(finished.job, CWriterJobs::Job::Connect);
    EXPECT_TRUE(store.Connection().IsConnected());
    ASSERT_TRUE(finished.connect.registered);
    ASSERT_EQ(finished.connect.registration.ids.size(), 2u);
    int known = -1;
    ASSERT_TRUE(directory.FindDeviceId(kHost, kPort, known));
    // Registering a known host and port again gives its existing id instead of a second one.
    EXPECT_EQ(finished.connect.registration.ids[0], known);
    EXPECT_NE(finished.connect.registration.ids[1], known);
    EXPECT_TRUE(finished.connect.prepared);

    // A later reach registers nothing again.
    store.Connection().Close();
    // Without the request to register, the job still reconnects and prepares the position, so
    // prepared is true while registered stays false.
    ASSERT_TRUE(jobs.StartConnect(false, {}));
    ASSERT_TRUE(jobs.WaitIdle(kJobBound));
    const CWriterJobs::Finished again = jobs.TakeFinished();
    EXPECT_FALSE(again.connect.registered);
    EXPECT_TRUE(again.connect.prepared);
}

INSTANTIATE_ON_EACH_DATABASE(WriterJobsTest);

} // namespace
