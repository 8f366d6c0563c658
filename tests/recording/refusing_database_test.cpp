// A database that refuses the events without losing its connection (the table renamed
// away by another user, as after a revoked right): the recording says so, tries again
// after a pause and stores everything once the cause is gone, without a restart; nothing
// is set aside for a failure that is not the rows' own. And grouped commits keep their
// time: a steady stream is committed while it flows, a large group before its time.
#include <gtest/gtest.h>

#include <algorithm>

#include "control_fixture.h"
#include "journal_on_disk.h"
#include "link/device_recorder.h"
#include "odbc_test_sources.h"
#include "platform/profile.h"
#include "res/strings.h"
#include "rfid_sim_process.h"
#include "test_environment.h"

namespace {

using journaltest::ControlTest;
using journaltest::SpinUntil;
using journaltest::TickUntil;
using State = CRecordingControl::DatabaseState;

class RefusingDatabase : public ControlTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        if (GetParam() == "PostgreSQL" && !UsePostgreSql()) {
            GTEST_SKIP() << "VELTRANA_PG_PORT is not set (scripts/pg_test_server.sh)";
        }
    }
    void TearDown() override {
        ControlTest::TearDown();
        testenv::ResetSettings();
    }
    bool Run(const std::string& statement) {
        return dbtest::RunOnDataSource(dataSource, {statement});
    }
};

TEST_P(RefusingDatabase, ATableRenamedAwayIsWaitedOutAndFilledOnceItIsBack) {
    for (const int groupCommitMs : {0, 100}) {
        SCOPED_TRACE("GroupCommitMs " + std::to_string(groupCommitMs));
        platform::WriteProfileInt("Settings", "GroupCommitMs", groupCommitMs);
        RfidSimProcess sim;
        ASSERT_TRUE(sim.Start({"--servers", "1", "--direct", "60", "--rate", "50"}));
        servers.clear();
        AddServer(sim.Port(0));
        ASSERT_TRUE(Start());
        ASSERT_TRUE(Run("ALTER TABLE Events RENAME TO EventsAway"));
        StartRecorders();
        ASSERT_TRUE(
            SpinUntil([&] { return Delivered() == 60 && control.State() == State::Retrying; }));
        EXPECT_NE(std::find(shownStates.begin(), shownStates.end(), res::str::DatabaseRefusing),
                  shownStates.end())
            << "an error, not Bereit";
        EXPECT_EQ(control.WaitingEvents(), 60u);
        EXPECT_EQ(dialogs->messages.size(), 1u);

        ASSERT_TRUE(Run("ALTER TABLE EventsAway RENAME TO Events"));
        ASSERT_TRUE(TickUntil(
            control, [&] { return control.WaitingEvents() == 0; }, 2 * control.RetryPauseTicks()));
        EXPECT_EQ(control.State(), State::Storing);
        EXPECT_EQ(control.RejectedEvents(), 0) << "the rows were not at fault";
        ExpectStoredOnceEach(60);
        Stop();
        ASSERT_TRUE(Run("DELETE FROM Events"));
        dialogs->messages.clear();
        shownStates.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, RefusingDatabase, ::testing::Values("SQLite3", "PostgreSQL"),
                         dbtest::DatabaseName);

class GroupTiming : public ControlTest {
protected:
    void TearDown() override {
        ControlTest::TearDown();
        testenv::ResetSettings();
    }
};

// A group is due GroupCommitMs after its first event, however many follow: a stream that
// flows for several periods is committed while it flows.
TEST_F(GroupTiming, AStreamLongerThanThePeriodIsCommittedWhileItFlows) {
    platform::WriteProfileInt("Settings", "GroupCommitMs", 200);
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1", "--direct", "150", "--rate", "50"}));
    AddServer(sim.Port(0));
    ASSERT_TRUE(Start());
    StartRecorders();
    int deliveredAtFirstCommit = -1;
    ASSERT_TRUE(SpinUntil([&] {
        if (Count("SELECT COUNT(*) FROM Events") > 0) {
            deliveredAtFirstCommit = Delivered();
            return true;
        }
        return false;
    }));
    EXPECT_LT(deliveredAtFirstCommit, 150) << "the first group waited for the stream's end";
    ASSERT_TRUE(SpinUntil([&] { return Delivered() == 150 && control.WaitingEvents() == 0; }));
    ExpectStoredOnceEach(150);
}

// A group that reaches 20,000 entries is stored at once, long before its minute is up.
TEST_F(GroupTiming, AGroupOfTwentyThousandIsStoredBeforeItsTime) {
    platform::WriteProfileInt("Settings", "GroupCommitMs", 60000);
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "2", "--direct", "10100"}));
    AddServer(sim.Port(0));
    AddServer(sim.Port(1));
    ASSERT_TRUE(Start());
    StartRecorders();
    ASSERT_TRUE(SpinUntil([&] { return Delivered() == 20200; }, 30000));
    EXPECT_TRUE(SpinUntil([&] { return Count("SELECT COUNT(*) FROM Events") >= 20000; }, 30000))
        << "still " << control.WaitingEvents() << " waiting";
}

} // namespace

namespace {

// A server whose comment does not fit the Devices column (PostgreSQL refuses it) is shown
// as not recorded and logged; the other servers of the start get their DeviceIDs and are
// recorded as usual.
TEST_F(ControlTest, AServerThatDevicesRefusesIsNotRecordedAndTheOthersAre) {
    if (!UsePostgreSql()) {
        GTEST_SKIP() << "VELTRANA_PG_PORT is not set (scripts/pg_test_server.sh)";
    }
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "2", "--direct", "20"}));
    AddServer(sim.Port(0));
    AddServer(sim.Port(1)).comment = std::string(100, 'x');
    ASSERT_TRUE(Start());
    StartRecorders();
    ASSERT_TRUE(SpinUntil([&] { return Delivered() >= 20 && control.WaitingEvents() == 0; }));
    ExpectStoredOnceEach(20);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Devices"), 1);
    ASSERT_NE(servers[1]->recorder, nullptr);
    EXPECT_EQ(servers[1]->recorder->GetStatusText(), res::LoadStr(res::str::RefusedByDatabase));
    EXPECT_EQ(sim.Count("ACCEPT 2"), 0) << "never connected";
}

} // namespace
