// The recorder's metrics as a monitoring system reads them: scraped over HTTP on loopback
// and parsed by prometheus_client's own parser, whose counters move with the simulator's
// events and whose database gauge follows a PostgreSQL server that is stopped and started
// again; STATUS= and the log during that outage and with a wrong password.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "odbc_test_sources.h"
#include "own_pg_server.h"
#include "password_pg_server.h"
#include "recorder_fixture.h"
#include "recorder_process.h"
#include "recording/recording_claim.h"
#include "rfid_sim_process.h"
#include "test_environment.h"

using namespace recordertest;

namespace {

using Labels = std::map<std::string, std::string>;

// One scrape, parsed.
struct Scrape {
    // Stays false when the script fails or takes too long; text then holds what the script
    // printed, ready for a failure message.
    bool ok = false;
    std::string contentType;
    std::string text;
    QJsonArray samples;

    // The value of the sample name whose labels include labels; NaN when there is none.
    double Value(const std::string& name, const Labels& labels = {}) const {
        // The first sample that fits wins, and labels it has beyond those asked for are ignored:
        // {{"class", "direct"}} also finds a sample that carries configuration and data_source.
        // NaN for a missing sample makes ==, >= and > false, so a poll goes on and an EXPECT_EQ
        // fails instead of passing by accident.
        for (const QJsonValue entry : samples) {
            const QJsonObject sample = entry.toObject();
            if (sample["name"].toString().toStdString() != name) {
                continue;
            }
            const QJsonObject have = sample["labels"].toObject();
            // With no labels asked for this stays true, so the first sample of that name is taken.
            bool all = true;
            for (const auto& [label, value] : labels) {
                all = all && have[QString::fromStdString(label)].toString().toStdString() == value;
            }
            if (all) {
                return sample["value"].toDouble();
            }
        }
        return std::nan("");
    }
};

Scrape ScrapeMetrics(const std::string& where) {
    QProcess python;
    python.start("/usr/bin/python3",
                 {QString(VELTRANA_SOURCE_DIR) + "/tests/recorder/scrape_metrics.py",
                  QString::fromStdString("http://" + where + "/metrics")});
    Scrape scrape;
    // Also false when python3 could not be started at all, not just when it runs longer than 15
    // seconds.
    if (!python.waitForFinished(15000) || python.exitCode() != 0) {
        scrape.text = python.readAllStandardOutput().toStdString() +
                      python.readAllStandardError().toStdString();
        return scrape;
    }
    const QJsonObject answer = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    scrape.ok = true;
    scrape.contentType = answer["contentType"].toString().toStdString();
    scrape.text = answer["text"].toString().toStdString();
    scrape.samples = answer["samples"].toArray();
    return scrape;
}

// Scrapes until done(scrape) holds, at most kWaitMs.
bool ScrapeUntil(const std::string& where, const std::function<bool(const Scrape&)>& done,
                 Scrape& scrape) {
    constexpr int kPauseMs = 200;
    for (int waited = 0; waited <= kWaitMs; waited += kPauseMs) {
        // Each pass replaces the caller's scrape, so afterwards it holds either the one that
        // satisfied done or the last one tried. Every pass starts a Python process, whose run time
        // is not counted in waited.
        scrape = ScrapeMetrics(where);
        if (scrape.ok && done(scrape)) {
            return true;
        }
        usleep(kPauseMs * 1000);
    }
    return false;
}

// Where the recorder says it serves its metrics ("127.0.0.1:PORT"); empty until it has.
std::string MetricsWhere(const RecorderProcess& recorder) {
    constexpr const char* kServed = "Metriken unter http://";
    // The log is polled because a recorder asked for port 0 gets its port from the kernel, and its
    // own message is where the test learns the number.
    for (int waited = 0; waited < kWaitMs; waited += 50) {
        const std::string errors = recorder.Errors();
        const auto at = errors.find(kServed);
        if (at != std::string::npos) {
            const auto from = at + std::string(kServed).size();
            return errors.substr(from, errors.find("/metrics", from) - from);
        }
        usleep(50 * 1000);
    }
    return {};
}

const Labels kDirect{{"class", "direct"}};

// Receives until the last STATUS= holds part, at most kWaitMs.
bool StatusSays(NotifySocket& notify, const std::string& part) {
    for (int waited = 0; waited <= kWaitMs; waited += 100) {
        // Looks at the last status already received before waiting for another, so a text that has
        // arrived earlier is found at once.
        if (notify.Last("STATUS").find(part) != std::string::npos) {
            return true;
        }
        notify.Receive(100);
    }
    return false;
}

// One recorder lives through normal running, an outage, the recovery and the end of the simulator.
// Its counters carry on across these phases, so each phase compares with values read before it or
// with the totals at the end, and the phases cannot be reordered.
TEST(RecorderMetrics, CountersFollowTheEventsAndTheDatabaseGaugeAStoppedServer) {
    journaltest::OwnPgServer pg;
    // The environment is asked first, so no server is started when it offers none.
    if (!dbtest::PgFromEnvironment() || !pg.Start()) {
        GTEST_SKIP() << "no PostgreSQL to start";
    }
    const std::string source = dbtest::AddPgDataSource(pg.Server(), "metrics");
    WriteSettings(source, 0);
    RfidSimProcess sim;
    // Events keep coming through the outage: ten a second from each server.
    ASSERT_TRUE(sim.Start({"--servers", "2", "--password", "geheim", "--direct", "3000", "--rate",
                           "10", "--invalid-every", "7", "--duration", "300000", "--quiet"}));
    // A path with a double quote and a backslash, which the labels must escape.
    const std::string configuration = recording::CanonicalConfigurationPath(
        WriteConfiguration(sim, 2, "geheim", "Halle \"N\\1\""));
    NotifySocket notify(testenv::Root() + "/notify-metrics");
    RecorderProcess recorder;
    // Asked for by the variable that a unit sets, on a free port.
    RecorderOptions options{{}, /*journalStream=*/true};
    // Port 0 lets the kernel choose, so tests running side by side do not collide; MetricsWhere
    // reads the choice back from the log.
    options.environment = {{"VELTRANA_METRICS", "127.0.0.1:0"}};
    ASSERT_TRUE(recorder.StartReady(configuration, notify, options)) << recorder.Errors();
    const std::string where = MetricsWhere(recorder);
    // rfind with position 0 matches only at the start, so this is a prefix test. It also fails on
    // the empty string that MetricsWhere returns after a timeout.
    ASSERT_EQ(where.rfind("127.0.0.1:", 0), 0u) << recorder.Errors();

    Scrape scrape;
    ASSERT_TRUE(ScrapeUntil(
        where,
        [](const Scrape& s) { return s.Value("veltrana_events_stored_total", kDirect) >= 10; },
        scrape))
        << scrape.text;
    EXPECT_EQ(scrape.contentType, "text/plain; version=0.0.4; charset=utf-8");
    EXPECT_EQ(scrape.text.find("geheim"), std::string::npos) << "no password in the metrics";
    for (const QJsonValue entry : scrape.samples) {
        const QJsonObject labels = entry.toObject()["labels"].toObject();
        // The parser has already undone the escaping, so the label equals the raw path only if the
        // quote and the backslash were escaped correctly.
        EXPECT_EQ(labels["configuration"].toString().toStdString(), configuration);
        EXPECT_EQ(labels["data_source"].toString().toStdString(), source);
    }
    EXPECT_EQ(scrape.Value("veltrana_recorder_info", {{"version", VELTRANA_PROJECT_VERSION}}), 1);
    EXPECT_GT(scrape.Value("veltrana_recorder_uptime_seconds"), 0);
    EXPECT_EQ(scrape.Value("veltrana_database_up"), 1);
    EXPECT_EQ(scrape.Value("veltrana_servers_configured"), 2);
    EXPECT_EQ(scrape.Value("veltrana_servers_connected"), 2);
    EXPECT_EQ(scrape.Value("veltrana_servers_held_back"), 0);
    // The simulator is asked for direct events only. The expected value is 0 and not NaN, so the
    // series has to be there even before its first event.
    EXPECT_EQ(scrape.Value("veltrana_events_received_total", {{"class", "buffered"}}), 0);
    // Every stored insert was timed; the buckets add up to the count.
    const double timed = scrape.Value("veltrana_store_duration_seconds_count");
    EXPECT_GE(timed, scrape.Value("veltrana_events_stored_total", kDirect));
    EXPECT_EQ(scrape.Value("veltrana_store_duration_seconds_bucket", {{"le", "+Inf"}}), timed);
    // Each bucket includes all smaller ones, so the values may stay equal but never fall from one
    // bound to the next. A missing bound gives NaN and fails the comparison as well.
    double below = 0;
    for (const char* bound : {"0.001", "0.0025", "0.01", "0.1", "1", "10", "+Inf"}) {
        const double upTo = scrape.Value("veltrana_store_duration_seconds_bucket", {{"le", bound}});
        EXPECT_LE(below, upTo) << "cumulative up to " << bound;
        below = upTo;
    }

    // The counters move with the events, and the status carries the same figures.
    const double received = scrape.Value("veltrana_events_received_total", kDirect);
    // Both starting values are copied out as plain numbers because the next ScrapeUntil overwrites
    // the scrape they come from.
    const double invalid = scrape.Value("veltrana_events_received_total", {{"class", "invalid"}});
    ASSERT_TRUE(ScrapeUntil(
        where,
        [&](const Scrape& s) {
            return s.Value("veltrana_events_received_total", kDirect) >= received + 12 &&
                   s.Value("veltrana_events_received_total", {{"class", "invalid"}}) > invalid;
        },
        scrape))
        << scrape.text;
    int exitCode = -1;
    const QJsonObject status = Status(configuration, exitCode);
    EXPECT_EQ(status["schemaVersion"].toInt(), 2);
    EXPECT_EQ(status["version"].toString(), VELTRANA_PROJECT_VERSION);
    EXPECT_TRUE(status["databaseUp"].toBool());
    // At least, not equal: the status is asked for after the scrape, and events stored in between
    // raise its figure.
    EXPECT_GE(status["eventsStored"].toObject()["direct"].toInteger(),
              static_cast<qint64>(scrape.Value("veltrana_events_stored_total", kDirect)));

    // The database goes away: the gauge, STATUS= and the log say so; the journal grows.
    ASSERT_TRUE(pg.Control("stop"));
    // Both conditions have to hold in the same scrape. The gauge can drop before five events have
    // gathered, so the poll waits for the later of the two.
    ASSERT_TRUE(ScrapeUntil(
        where,
        [](const Scrape& s) {
            return s.Value("veltrana_database_up") == 0 &&
                   s.Value("veltrana_journal_waiting_events") >= 5;
        },
        scrape))
        << scrape.text;
    EXPECT_GT(scrape.Value("veltrana_journal_bytes"), 0);
    EXPECT_GT(scrape.Value("veltrana_database_down_since_timestamp_seconds"), 0);
    EXPECT_TRUE(StatusSays(notify, " Ereignisse im Journal, 2 Server verbunden"));
    // StatusSays has checked how the line ends; this checks how the same line begins, leaving out
    // the time in the middle, which the test cannot know.
    EXPECT_EQ(notify.Last("STATUS").rfind("Datenbank nicht erreichbar seit ", 0), 0u)
        << notify.Last("STATUS");
    // <4> is the syslog priority for a warning, put before the line in the form that the systemd
    // journal reads from a service's error output; <6>, checked further down, is the one for
    // information.
    EXPECT_NE(recorder.Errors().find("<4>veltrana-recorder: Datenbank nicht erreichbar"),
              std::string::npos)
        << recorder.Errors();

    // Back again: the journal is drained and the reconnect counted.
    ASSERT_TRUE(pg.Control("start"));
    ASSERT_TRUE(ScrapeUntil(
        where,
        [](const Scrape& s) {
            // The database can be up again while the journal still holds events, so an empty
            // journal is awaited too before anything is compared.
            return s.Value("veltrana_database_up") == 1 &&
                   s.Value("veltrana_journal_waiting_events") == 0;
        },
        scrape))
        << scrape.text;
    // One outage makes one reconnect, however many attempts it took; the attempts have a counter
    // of their own, for which only a lower limit is known.
    EXPECT_EQ(scrape.Value("veltrana_database_reconnects_total"), 1);
    EXPECT_GE(scrape.Value("veltrana_database_reconnect_attempts_total"), 1);
    // NaN is what Value returns for a missing sample: the time of the outage is expected to vanish
    // once the database is back, not to stay at an old value or go to 0.
    EXPECT_TRUE(std::isnan(scrape.Value("veltrana_database_down_since_timestamp_seconds")));
    EXPECT_TRUE(notify.WaitFor("STATUS=Bereit – 2 Server verbunden", kWaitMs))
        << notify.Last("STATUS");

    // Without further events everything counted as stored is in the database.
    sim.Stop();
    // With no server connected, no further events come in, so the counters stand still. Only then
    // can stored and received be compared for equality instead of with >=.
    ASSERT_TRUE(ScrapeUntil(
        where, [](const Scrape& s) { return s.Value("veltrana_servers_connected") == 0; }, scrape));
    const double stored = scrape.Value("veltrana_events_stored_total", kDirect);
    EXPECT_EQ(stored, scrape.Value("veltrana_events_received_total", kDirect));
    EXPECT_TRUE(recorder.Terminate()) << recorder.Errors();
    // The count was scraped before Terminate, as the endpoint ends with the process, while the
    // rows are counted afterwards, when the recorder can no longer write.
    EXPECT_EQ(Rows(source), static_cast<long>(stored));
    const std::string errors = recorder.Errors();
    EXPECT_EQ(Occurrences(errors, "<6>veltrana-recorder: Bereit\n"), 1u) << errors;
    // Together with the single occurrence above, this shows that the ready line was written on
    // recovery and not at the start, when the database was already there.
    EXPECT_LT(errors.find("Datenbank nicht erreichbar"), errors.find("Bereit\n")) << errors;
}

// Takes the recorder through three reasons in turn: login refused, nobody listening, login refused
// again. No login ever works, so the events stay in the journal throughout, and the log is
// expected to grow only when the reason changes.
TEST(RecorderMetrics, AWrongPasswordIsNeverReadyAndEachReasonIsLoggedOncePerChange) {
    journaltest::OwnPgServer pg;
    // The order counts: RequirePasswords is given a server that is already running. A server that
    // let anyone in would accept the wrong password, and the test would show nothing.
    if (!dbtest::PgFromEnvironment() || !pg.Start() ||
        !dbtest::RequirePasswords(pg.Server(), pg.Root())) {
        GTEST_SKIP() << "no PostgreSQL server that checks passwords";
    }
    const std::string source = "wrong-password";
    const dbtest::PgServer server = pg.Server();
    dbtest::AppendDataSource(source, dbtest::kPgDriver,
                             {"Servername=127.0.0.1", "Port=" + server.port,
                              "Database=" + server.database, "Username=" + server.user,
                              "Password=falsch"});
    SimulatedRun run;
    // Start waits for READY=1 and still succeeds here, so the recorder reports itself started to
    // the service manager without a working database.
    ASSERT_TRUE(run.Start(source, {"--servers", "1", "--direct", "5"}, 1, {{}, true}))
        << run.recorder.Errors();
    const std::string& configuration = run.configuration;
    NotifySocket& notify = *run.notify;
    RecorderProcess& recorder = run.recorder;
    EXPECT_EQ(notify.Last("STATUS").rfind("Datenbank nicht erreichbar seit ", 0), 0u)
        << notify.Last("STATUS");

    // Attempts until count of them have been made, their last reason in the status.
    QJsonObject status;
    // Count and reason have to fit in the same answer, because the count alone could be reached
    // while the status still shows the previous reason. The answer is left in status, which the
    // checks after each call read.
    const auto attemptsReach = [&](long count, const char* reason) {
        return StatusUntil(
            configuration,
            [&](const QJsonObject& s) {
                return s["reconnectAttempts"].toInteger() >= count &&
                       s["lastError"].toObject()["message"].toString().contains(reason);
            },
            status);
    };
    constexpr const char* kRefusedLogin = "password authentication failed";
    constexpr const char* kNobodyListens = "Connection refused";
    // Several attempts later the database's reason has been logged once, with the outage.
    EXPECT_TRUE(attemptsReach(2, kRefusedLogin)) << QJsonDocument(status).toJson().toStdString();
    // The simulator sends five direct events from its one server, so five waiting means that none
    // has been lost or stored.
    EXPECT_TRUE(StatusUntil(
        configuration, [](const QJsonObject& s) { return s["journalWaiting"].toInteger() == 5; },
        status));
    EXPECT_FALSE(status["databaseUp"].toBool());
    EXPECT_EQ(status["database"].toString(), "reconnecting");
    EXPECT_TRUE(StatusSays(notify, " – 5 Ereignisse im Journal, 1 Server verbunden"));
    EXPECT_EQ(notify.Last("STATUS").rfind("Datenbank nicht erreichbar seit ", 0), 0u)
        << notify.Last("STATUS");
    // At least two attempts have failed by now with this reason, so a single occurrence shows that
    // repeats are not logged.
    EXPECT_EQ(Occurrences(recorder.Errors(), kRefusedLogin), 1u) << recorder.Errors();

    // The server goes: another reason, logged once over two attempts; then it is back,
    // and the refused login is news again.
    const long before = status["reconnectAttempts"].toInteger();
    ASSERT_TRUE(pg.Control("stop"));
    // Counted from the attempts already made: if before is 4, this waits for a sixth attempt that
    // ends with nobody listening, and the wait after the restart for at least a seventh that ends
    // with the refused login.
    EXPECT_TRUE(attemptsReach(before + 2, kNobodyListens))
        << QJsonDocument(status).toJson().toStdString();
    EXPECT_EQ(Occurrences(recorder.Errors(), kNobodyListens), 1u) << recorder.Errors();
    ASSERT_TRUE(pg.Control("start"));
    EXPECT_TRUE(attemptsReach(before + 3, kRefusedLogin))
        << QJsonDocument(status).toJson().toStdString();

    EXPECT_TRUE(recorder.Terminate()) << recorder.Errors();
    const std::string errors = recorder.Errors();
    EXPECT_EQ(errors.find("Bereit"), std::string::npos) << "never reached: " << errors;
    // Once for the first outage and once after the restart, when the reason changed back.
    EXPECT_EQ(Occurrences(errors, kRefusedLogin), 2u) << errors;
    EXPECT_EQ(Occurrences(errors, kNobodyListens), 1u) << errors;
    EXPECT_NE(errors.find("<4>veltrana-recorder: Datenbank nicht erreichbar"), std::string::npos)
        << errors;
}

// The port is occupied before the recorder starts and stays so until it has ended. A failed
// endpoint is expected to cost one warning, while the recorder still becomes ready and records.
TEST(RecorderMetrics, AnEndpointThatCannotListenIsLoggedAndRecordingGoesOn) {
    // A port of the test's own, taken.
    const int taken = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so sin_port is 0 and bind takes any free port; getsockname then writes the one
    // chosen into the same structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(taken, 1), 0);
    ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // sin_port is in network byte order, so without ntohs the text would name a different port on
    // a little-endian machine.
    const std::string where = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    RecorderOptions options{{}, /*journalStream=*/true};
    options.leadingArguments = {"--metrics", QString::fromStdString(where)};
    SimulatedRun run;
    ASSERT_TRUE(
        run.Start(dbtest::AddSqliteDataSource(), {"--servers", "1", "--direct", "3"}, 1, options))
        << run.recorder.Errors();
    RecorderProcess& recorder = run.recorder;
    // The reason is built with strerror from the expected error code, so the test does not depend
    // on how the C library words it.
    EXPECT_NE(recorder.Errors().find("<4>veltrana-recorder: Die Metriken können nicht unter " +
                                     where + " angeboten werden: " + std::strerror(EADDRINUSE) +
                                     "\n"),
              std::string::npos)
        << recorder.Errors();
    QJsonObject status;
    // The one server sends three direct events; seeing all three shows that recording works
    // without the endpoint.
    EXPECT_TRUE(StatusUntil(
        run.configuration, [](const QJsonObject& s) { return EventsInStatus(s) == 3; }, status));
    EXPECT_TRUE(recorder.Terminate()) << recorder.Errors();
    // Closed only after the recorder has ended, so the port could not become free during the run.
    close(taken);
}

// By the numbers below, 320 - 256 leaves 64 descriptors, so at least 80 - 64 = 16 servers have to
// wait. The test fixes no exact number, since other open files take descriptors too.
TEST(RecorderMetrics, ServersBeyondTheDescriptorLimitAreCountedAsHeldBack) {
    constexpr int kServers = 80;
    // 320 descriptors less the reserve of 256 leave room for fewer than 80 connections.
    RecorderOptions options{{}, /*journalStream=*/true};
    // Sets the soft and the hard limit alike, so an unprivileged recorder cannot raise its own
    // limit again. The "--" ends prlimit's options, and the command to run follows it.
    options.wrapper = {"prlimit", "--nofile=320:320", "--"};
    options.leadingArguments = {"--metrics", ":0"};
    SimulatedRun run;
    ASSERT_TRUE(run.Start(dbtest::AddSqliteDataSource(),
                          {"--servers", QString::number(kServers), "--quiet"}, kServers, options))
        << run.recorder.Errors();
    RecorderProcess& recorder = run.recorder;
    const std::string where = MetricsWhere(recorder);
    // The address asked for was ":0", without a host; the recorder is expected to serve on
    // loopback then, not on all interfaces.
    ASSERT_EQ(where.rfind("127.0.0.1:", 0), 0u) << recorder.Errors();
    Scrape scrape;
    // Connected and held back have to add up to 80, so the poll does not end while some servers
    // are still in neither group.
    ASSERT_TRUE(ScrapeUntil(
        where,
        [](const Scrape& s) {
            return s.Value("veltrana_servers_held_back") > 0 &&
                   s.Value("veltrana_servers_connected") + s.Value("veltrana_servers_held_back") ==
                       kServers;
        },
        scrape))
        << scrape.text;
    EXPECT_EQ(scrape.Value("veltrana_servers_configured"), kServers);
    int exitCode = -1;
    const QJsonObject status = Status(run.configuration, exitCode);
    // The status query and the metrics are separate ways to the same figure and have to agree on
    // it.
    EXPECT_EQ(status["serversHeldBack"].toInt(),
              static_cast<int>(scrape.Value("veltrana_servers_held_back")));
    EXPECT_TRUE(recorder.Terminate()) << recorder.Errors();
}

} // namespace
