// Failover as a site sets it up: a PostgreSQL primary and its streaming standby, a data
// source that names both and asks libpq for the one that takes writes. The primary goes,
// the standby is promoted, and the recorder goes on there by itself: every event the new
// primary had stays there once, and what waited in the journal follows, none doubled.
#include <QJsonObject>
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "journal_on_disk.h"
#include "odbc_test_sources.h"
#include "own_pg_server.h"
#include "recorder_fixture.h"
#include "recorder_process.h"
#include "rfid_sim_process.h"
#include "standby_pg_server.h"
#include "test_environment.h"

using namespace recordertest;

namespace {

constexpr int kServers = 2;
constexpr int kEventsPerServer = 300;
constexpr long kEvents = kServers * kEventsPerServer;
constexpr int kFailoverWaitMs = 60000;

// Both servers in one data source. psqlODBC keeps at most 9 characters of Port, too few
// for two ports of five digits: those go to libpq through pqopt.
std::string BothServers(journaltest::OwnPgServer& primary, const StandbyPgServer& standby) {
    static int number = 0;
    const std::string name = "failover" + std::to_string(++number);
    const dbtest::PgServer server = primary.Server();
    dbtest::AppendDataSource(
        name, dbtest::kPgDriver,
        {"Servername=127.0.0.1,127.0.0.1", "Database=" + server.database, "Username=" + server.user,
         "pqopt=port=" + server.port + "," + standby.Port() + " target_session_attrs=read-write"});
    return name;
}

// The standby alone, for reading what it holds while it is one.
std::string StandbyAlone(journaltest::OwnPgServer& primary, const StandbyPgServer& standby) {
    static int number = 0;
    const std::string name = "standby" + std::to_string(++number);
    const dbtest::PgServer server = primary.Server();
    dbtest::AppendDataSource(name, dbtest::kPgDriver,
                             {"Servername=127.0.0.1", "Port=" + standby.Port(),
                              "Database=" + server.database, "Username=" + server.user});
    return name;
}

} // namespace

TEST(RecorderFailover, GoesOnAtThePromotedStandbyAndStoresEveryEventOnce) {
    if (access(journaltest::kPgBin, X_OK) != 0) {
        GTEST_SKIP() << "no PostgreSQL server binaries";
    }
    for (const int groupCommitMs : {0, 100}) {
        SCOPED_TRACE("GroupCommitMs " + std::to_string(groupCommitMs));
        journaltest::OwnPgServer primary;
        ASSERT_TRUE(primary.Start());
        StandbyPgServer standby;
        ASSERT_TRUE(standby.Start(primary));
        const std::string source = BothServers(primary, standby);
        const std::string standbyAlone = StandbyAlone(primary, standby);
        WriteSettings(source, groupCommitMs);

        RfidSimProcess sim;
        ASSERT_TRUE(
            sim.Start({"--servers", QString::number(kServers), "--direct",
                       QString::number(kEventsPerServer), "--rate", "30", "--duration", "120000"}));
        const std::string configuration = WriteConfiguration(sim, kServers);
        NotifySocket notify(testenv::Root() + "/notify-failover" + std::to_string(groupCommitMs));
        RecorderProcess recorder;
        ASSERT_TRUE(recorder.StartReady(configuration, notify)) << recorder.Errors();
        ASSERT_TRUE(WaitUntil([&] { return Rows(source) >= 60; })) << recorder.Errors();

        // The primary goes; the standby takes no writes, so the events wait in the journal.
        ASSERT_TRUE(primary.Control("stop"));
        QJsonObject status;
        EXPECT_TRUE(StatusUntil(
            configuration,
            [](const QJsonObject& s) {
                return s["database"].toString() == "reconnecting" &&
                       s["journalWaiting"].toInteger() >= 60;
            },
            status))
            << recorder.Errors();
        const long onStandby = QueryNumber(standbyAlone, "SELECT COUNT(*) FROM Events");
        EXPECT_GE(onStandby, 60) << "the rows stored before the primary went";

        ASSERT_TRUE(standby.Promote());
        EXPECT_TRUE(WaitUntil(
            [&] {
                return Rows(source) >= kEvents &&
                       testenv::PendingOnDisk(source, configuration) == 0;
            },
            kFailoverWaitMs))
            << recorder.Errors();
        int exitCode = -1;
        status = Status(configuration, exitCode);
        EXPECT_EQ(status["database"].toString(), "storing");
        EXPECT_GE(status["reconnects"].toInteger(), 1);

        EXPECT_TRUE(recorder.Terminate()) << recorder.Errors();
        EXPECT_EQ(Rows(source), kEvents);
        EXPECT_EQ(QueryNumber(source, "SELECT COUNT(DISTINCT TagID) FROM Events"), kEvents)
            << "no row doubled";
        EXPECT_EQ(QueryNumber(source, "SELECT inet_server_port()"), std::stol(standby.Port()))
            << "stored on the promoted standby";
    }
}
