// Grouped commits: events wait in the journal and are stored in one transaction per
// period and before every buffer acknowledgement; a failed transaction loses nothing.
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "journal_on_disk.h"
#include "odbc/odbc_connection.h"
#include "odbc_test_sources.h"
#include "platform/profile.h"
#include "recording/event_journal.h"
#include "rfid_sim_process.h"
#include "test_environment.h"

using namespace journaltest;
using State = CRecordingControl::DatabaseState;

namespace {

class GroupCommitTest : public ControlTest {
protected:
    void UseGroupCommitMs(int ms) { platform::WriteProfileInt("Settings", "GroupCommitMs", ms); }
    void TearDown() override {
        ControlTest::TearDown();
        testenv::ResetSettings();
    }
    // What waits in the journal on disk, by the position that the database holds.
    std::size_t JournalLinesOnDisk() { return testenv::PendingOnDisk(dataSource); }
};

TEST_F(GroupCommitTest, EventsWaitInTheJournalUntilTheGroupIsDueThenAreStoredOnce) {
    UseGroupCommitMs(60000);
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "2", "--direct", "120"}));
    AddServer(sim.Port(0));
    AddServer(sim.Port(1));
    ASSERT_TRUE(Start());
    EXPECT_EQ(control.GroupCommitMs(), 60000);
    StartRecorders();
    ASSERT_TRUE(SpinUntil([&] { return Delivered() == 240; }));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events"), 0) << "not due yet";
    EXPECT_EQ(control.WaitingEvents(), 240u);
    EXPECT_EQ(JournalLinesOnDisk(), 240u) << "each event is written to the journal at once";
    Stop();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events"), 240) << "stored when recording stops";
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT TagID) FROM Events"), 240);
    EXPECT_EQ(JournalLinesOnDisk(), 0u) << "the database holds the position of all";
}

TEST_F(GroupCommitTest, AShortPeriodStoresTheGroupOnTheTicks) {
    UseGroupCommitMs(100);
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1", "--direct", "50"}));
    AddServer(sim.Port(0));
    ASSERT_TRUE(Start());
    StartRecorders();
    ASSERT_TRUE(SpinUntil([&] { return Delivered() == 50; }));
    ASSERT_TRUE(TickUntil(
        control, [&] { return control.WaitingEvents() == 0; }, 50));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events"), 50);
    EXPECT_EQ(control.WaitingEvents(), 0u);
    EXPECT_TRUE(dialogs->messages.empty());
}

// The server deletes a buffer once it gets 770: the buffer's events are durable in the
// journal by then; the group is stored when it is due, not earlier.
TEST_F(GroupCommitTest, ABufferIsInTheJournalBeforeItIsAcknowledgedAndStoredWithItsGroup) {
    UseGroupCommitMs(60000);
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1", "--buffered", "40"}));
    AddServer(sim.Port(0), 1);
    ASSERT_TRUE(Start());
    StartRecorders();
    ASSERT_TRUE(SpinUntil([&] { return sim.Count("RECV 1 1 770") == 1; }));
    EXPECT_EQ(JournalLinesOnDisk(), 40u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events"), 0) << "not due yet";
    Stop();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events"), 40);
    EXPECT_EQ(JournalLinesOnDisk(), 0u);
}

TEST_F(GroupCommitTest, AGroupThatFailsWhileTheDatabaseIsAwayIsStoredOnceItIsBack) {
    UseGroupCommitMs(100);
    RfidSimProcess sim;
    ASSERT_TRUE(RecordTwoSteadyServers(sim));
    ASSERT_TRUE(SpinUntil([&] { return Count("SELECT COUNT(*) FROM Events") >= 10; }));
    TakeDatabaseAway();
    ASSERT_TRUE(SpinUntil([&] { return control.State() == State::Reconnecting; }));
    ASSERT_TRUE(SpinUntil([&] { return control.WaitingEvents() >= 20; }));
    BringDatabaseBack();
    ASSERT_TRUE(AllStoredAfterReturn(300));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events"), 300);
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT TagID) FROM Events"), 300);
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(GroupCommitTest, AFailingGroupShowsOneDialogAndItsEventsWaitInTheJournal) {
    UseGroupCommitMs(100);
    CreateEventsLackingAColumn();
    RfidSimProcess sim;
    ASSERT_TRUE(RecordDirectEvents(sim, 30));
    EXPECT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(control.State(), State::Retrying);
    EXPECT_EQ(control.WaitingEvents(), 30u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events"), 0) << "rolled back";
}

// A group that fails in its middle leaves nothing of itself: a trigger refuses every row
// after the first ten, so the group of 30 fails at its eleventh row. Committed instead of
// rolled back, its first ten rows would be stored again with the journal.
class GroupRollbackTest : public GroupCommitTest,
                          public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        GroupCommitTest::SetUp();
        if (GetParam() == "PostgreSQL" && !UsePostgreSql()) {
            GTEST_SKIP() << "VELTRANA_PG_PORT is not set (scripts/pg_test_server.sh)";
        }
    }
    bool Run(const std::vector<std::string>& statements) {
        return dbtest::RunOnDataSource(dataSource, statements);
    }
    bool RefuseRowsAfterTen() {
        if (GetParam() == "PostgreSQL") {
            return Run({"CREATE FUNCTION refuse_after_ten() RETURNS trigger AS $$ BEGIN IF "
                        "(SELECT COUNT(*) FROM Events) >= 10 THEN RAISE EXCEPTION 'refused'; "
                        "END IF; RETURN NEW; END $$ LANGUAGE plpgsql",
                        "CREATE TRIGGER refuse_after_ten BEFORE INSERT ON Events FOR EACH ROW "
                        "EXECUTE FUNCTION refuse_after_ten()"});
        }
        return Run({"CREATE TRIGGER refuse_after_ten BEFORE INSERT ON Events WHEN (SELECT "
                    "COUNT(*) FROM Events) >= 10 BEGIN SELECT RAISE(ABORT, 'refused'); END"});
    }
    bool AcceptRowsAgain() {
        return Run({GetParam() == "PostgreSQL" ? "DROP TRIGGER refuse_after_ten ON Events"
                                               : "DROP TRIGGER refuse_after_ten"});
    }
};

// The transaction that fails is rolled back whole and split: what the database takes is
// stored once, the rest waits, and nothing of it is stored twice later.
TEST_P(GroupRollbackTest, AGroupFailingInItsMiddleStoresWhatTheDatabaseTakesOnce) {
    UseGroupCommitMs(60000);
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1", "--direct", "30"}));
    AddServer(sim.Port(0));
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RefuseRowsAfterTen());
    StartRecorders();
    ASSERT_TRUE(SpinUntil([&] { return Delivered() == 30; }));
    EXPECT_EQ(control.WaitingEvents(), 30u);
    // The stop stores the waiting group; its transaction fails at row 11 and is halved
    // until the rows that the database takes are stored.
    Stop();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events"), 10);
    EXPECT_EQ(JournalLinesOnDisk(), 20u);
    EXPECT_EQ(control.RejectedEvents(), 0) << "not yet: the row after it fails too";

    ASSERT_TRUE(AcceptRowsAgain());
    ASSERT_TRUE(Start());
    ASSERT_TRUE(TickUntil(control, [&] { return control.WaitingEvents() == 0; }));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events"), 30);
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT TagID) FROM Events"), 30);
}

INSTANTIATE_ON_EACH_DATABASE(GroupRollbackTest);

} // namespace
