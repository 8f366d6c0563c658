// veltrana-recorder as a service manager runs it: every start that cannot work ends with
// one error line that names the path and the system's reason, and an exit status that
// tells a configuration error (78) from a failure; SIGHUP applies a changed configuration
// without a restart; servers lost and regained are logged once per change; the watchdog
// is fed at half its interval; the status socket turns away a peer of another user.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <gtest/gtest.h>

#include <grp.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "datasource/database_settings.h"
#include "odbc/data_source_ini.h"
#include "odbc_test_sources.h"
#include "platform/profile.h"
#include "recorder/start_checks.h"
#include "recorder_fixture.h"
#include "recorder_process.h"
#include "recording/recording_claim.h"
#include "rfid_sim_process.h"
#include "test_environment.h"

using namespace recordertest;

namespace {

// Runs the recorder of configuration (standard error announced as the journal) to its end.
struct Ended {
    int exitCode = -1;
    std::string errors;
};

// The exit code stays -1 when the recorder did not start, did not end in time or was killed by a
// signal. The errors are read in each case, so that a failed expectation can print them.
Ended RunToEnd(const std::string& configuration, RecorderOptions options = {}) {
    options.journalStream = true;
    RecorderProcess recorder;
    Ended ended;
    if (recorder.Start({QString::fromStdString(configuration)}, options) &&
        recorder.WaitForEnd(kWaitMs) && recorder.Exited()) {
        ended.exitCode = recorder.ExitCode();
    }
    ended.errors = recorder.Errors();
    return ended;
}

// Each case breaks one thing and leaves the others usable; the simulator is there so that the
// shared configuration names a real server port. Cases about the configuration or the settings
// expect 78, those about a folder or file that cannot be made expect 1.
TEST(RecorderStart, EveryFatalFailureIsOneErrorLineWithThePathAndTheReason) {
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1"}));
    const std::string configuration = WriteConfiguration(sim, 1);
    const std::string folder = testenv::MakeTempDir("fatal-starts");
    // A plain file where a folder is expected: nothing below it can be made, even by root.
    const std::string blocker = folder + "/blocker";
    testenv::WriteFile(blocker, "");
    const std::string lite = dbtest::AddSqliteDataSource();
    const std::string liteMissingFolder = "lite-missing-folder";
    // The folder "missing" is not created, so the database's place does not exist. The settings
    // can still name this data source, because its entry itself is written.
    db::WriteDataSource(liteMissingFolder, "SQLite3", {{"Database", folder + "/missing/events.db"}},
                        0);
    // The child inherits ODBCINI from this program, so the message about an unknown data source
    // has to name this same file. The variable must be set.
    const std::string odbcIni = std::getenv("ODBCINI");

    // The line is the expected text without its "<3>veltrana-recorder: " prefix, which the loop
    // adds. The reasons come from strerror rather than fixed text, so they match the C library the
    // test runs with.
    struct Case {
        const char* name;
        std::string configuration;
        std::string dataSource;
        std::vector<std::pair<std::string, std::string>> environment;
        int exitCode;
        std::string line;
    };
    for (const Case& c : {
             Case{"missing configuration",
                  folder + "/missing.ini",
                  lite,
                  {},
                  78,
                  "Die Konfiguration " + folder +
                      "/missing.ini kann nicht gelesen werden: " + std::strerror(ENOENT)},
             Case{"configuration is a folder",
                  folder,
                  lite,
                  {},
                  78,
                  "Die Konfiguration " + folder +
                      " kann nicht gelesen werden: " + std::strerror(EISDIR)},
             Case{"unknown data source",
                  configuration,
                  "nirgends",
                  {},
                  78,
                  "Die Datenquelle \"nirgends\" der Einstellungen gibt es nicht (Datenquellen "
                  "des Benutzers: " +
                      odbcIni + ")."},
             Case{"journal folder",
                  configuration,
                  lite,
                  {{"XDG_DATA_HOME", blocker + "/data"}},
                  1,
                  "Der Ordner " + blocker +
                      "/data/Veltrana/journal (Journal) kann nicht angelegt oder beschrieben "
                      "werden: " +
                      std::strerror(ENOTDIR)},
             Case{"database folder",
                  configuration,
                  liteMissingFolder,
                  {},
                  1,
                  "Der Ordner " + folder + "/missing (Datenbank " + folder +
                      "/missing/events.db) kann nicht angelegt oder beschrieben werden: " +
                      std::strerror(ENOENT)},
             Case{"odbc.ini",
                  configuration,
                  db::kDefaultDataSourceName,
                  {{"ODBCINI", blocker + "/odbc.ini"}},
                  1,
                  std::string("Die Datenquelle \"") + db::kDefaultDataSourceName +
                      "\" kann nicht in " + blocker +
                      "/odbc.ini angelegt werden: " + std::strerror(ENOTDIR)},
         }) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, before the start, because the recorder is a separate process
        // and learns its data source from the stored settings.
        WriteSettings(c.dataSource, 0);
        RecorderOptions options;
        options.environment = c.environment;
        const Ended ended = RunToEnd(c.configuration, options);
        EXPECT_EQ(ended.exitCode, c.exitCode);
        // The newline in the searched text makes the line end right after the reason. "<3>" is the
        // error priority of the journal's line prefix, and counting it afterwards shows that no
        // second error line follows the expected one.
        EXPECT_NE(ended.errors.find("<3>veltrana-recorder: " + c.line + "\n"), std::string::npos)
            << ended.errors;
        EXPECT_EQ(Occurrences(ended.errors, "<3>"), 1u) << ended.errors;
    }
}

// A configuration of the given simulator ports, each server with its password.
void WritePorts(const std::string& path, const std::vector<std::pair<int, std::string>>& servers) {
    // One header line, then a line of tab-separated fields per server, all ending in CR LF. An
    // empty password leaves two tabs in a row. The port appears twice, as the second field and
    // after "Tor", so that servers on different ports also differ there.
    std::string text = "QZRD1\r\n";
    for (const auto& [port, password] : servers) {
        text += "127.0.0.1\t" + std::to_string(port) + "\t" + password + "\t300\t2\tTor " +
                std::to_string(port) + "\t0x00\r\n";
    }
    testenv::WriteFile(path, text);
}

// Keeps the order of the status, since the callers compare the result with a list of ports as a
// whole.
std::vector<int> StatusPorts(const QJsonObject& status) {
    std::vector<int> ports;
    for (const QJsonValue server : status["servers"].toArray()) {
        ports.push_back(server.toObject()["port"].toInt());
    }
    return ports;
}

// One recorder goes through five versions of the same configuration file, and each step starts
// from what the step before left. After each SIGHUP the test checks the log line, the servers in
// the status and the process id.
TEST(RecorderReload, SighupAppliesServersAddedRemovedAndChangedWithoutARestart) {
    const std::string source = dbtest::AddSqliteDataSource();
    WriteSettings(source, 0);
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "2", "--direct", "5", "--duration", "120000"}));
    const int first = sim.Port(0);
    const int second = sim.Port(1);
    const std::string configuration = testenv::MakeTempDir("reload") + "/halle.ini";
    // The simulator runs two servers, but the first configuration names just one of them. The
    // second is thus already listening when the "added" step brings it in.
    WritePorts(configuration, {{first, ""}});
    NotifySocket notify(testenv::Root() + "/notify-reload");
    RecorderProcess recorder;
    RecorderOptions options{{}, /*journalStream=*/true};
    // Port 0 lets the system choose a free port, so that tests running side by side do not compete
    // for one.
    options.leadingArguments = {"--metrics", "127.0.0.1:0"};
    ASSERT_TRUE(recorder.StartReady(configuration, notify, options)) << recorder.Errors();
    const long long pid = recorder.Pid();

    QJsonObject status;
    // Waits for the five events of the first server before the first reload. Without this the
    // first run could end with fewer, and the comparison with 5 at the end would say nothing about
    // the later runs.
    ASSERT_TRUE(StatusUntil(
        configuration, [](const QJsonObject& s) { return EventsInStatus(s) == 5; }, status));

    // The field servers holds the whole new content of the file and not the difference; recorded
    // holds the ports that the status must show afterwards, in the same order.
    struct Step {
        const char* name;
        std::vector<std::pair<int, std::string>> servers; // empty: no configuration
        std::string logged;
        std::vector<int> recorded;
    };
    const std::string reread =
        "<6>veltrana-recorder: Konfiguration " + configuration + " neu gelesen: ";
    // The order of the steps decides the numbers. "changed" differs from the file before it only
    // in the second server's password, which counts as 1 changed and not as one removed and one
    // added. "removed" keeps that password, so that just the first server's departure is counted.
    for (const Step& step : {
             Step{"added",
                  {{first, ""}, {second, ""}},
                  reread + "1 Server hinzugefügt, 0 entfernt, 0 geändert.",
                  {first, second}},
             Step{"unchanged",
                  {{first, ""}, {second, ""}},
                  reread + "unverändert.",
                  {first, second}},
             Step{"changed",
                  {{first, ""}, {second, "neu"}},
                  reread + "0 Server hinzugefügt, 0 entfernt, 1 geändert.",
                  {first, second}},
             Step{"removed",
                  {{second, "neu"}},
                  reread + "0 Server hinzugefügt, 1 entfernt, 0 geändert.",
                  {second}},
             Step{"malformed",
                  {},
                  "<3>veltrana-recorder: Konfiguration " + configuration +
                      " nicht übernommen, die bisherige gilt weiter.",
                  {second}},
         }) {
        SCOPED_TRACE(step.name);
        // The text has no valid header, so the file is rejected as a whole and the second server
        // from the "removed" step must still be recorded.
        if (step.servers.empty()) {
            testenv::WriteFile(configuration, "kein Format\r\n");
        } else {
            WritePorts(configuration, step.servers);
        }
        recorder.Signal(SIGHUP);
        bool logged = false;
        for (int waited = 0; waited < kWaitMs && !logged; waited += 50) {
            // Searches the whole log from the start. That works because the five expected lines
            // differ from one another, so a line of an earlier step cannot be taken for this one.
            logged = recorder.Errors().find(step.logged) != std::string::npos;
            usleep(50 * 1000);
        }
        EXPECT_TRUE(logged) << recorder.Errors();
        // The port list alone could be right before the connections stand, so the number of
        // connected servers must match as well: 2 after "added", 1 after "removed".
        EXPECT_TRUE(StatusUntil(
            configuration,
            [&](const QJsonObject& s) {
                return StatusPorts(s) == step.recorded &&
                       s["connectedServers"].toInt() == static_cast<int>(step.recorded.size());
            },
            status))
            << QJsonDocument(status).toJson().toStdString();
        EXPECT_EQ(recorder.Pid(), pid) << "the same process";
    }
    // The counters go on over the reloads: every run's events are in them, and each of
    // them is stored once.
    const qint64 stored = status["eventsStored"].toObject()["direct"].toInteger();
    EXPECT_EQ(status["eventsReceived"].toObject()["direct"].toInteger(), stored);
    EXPECT_TRUE(recorder.Terminate()) << recorder.Errors();
    EXPECT_GT(stored, 5) << "more than the first run's";
    EXPECT_EQ(Rows(source), stored) << recorder.Errors();
}

// A reload whose new run cannot record ends the program as a failed start does, so that
// the unit's Restart=on-failure starts it again.
TEST(RecorderReload, AReloadThatCannotRecordEndsWithTheFailureStatus) {
    const std::string source = dbtest::AddSqliteDataSource();
    WriteSettings(source, 0);
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "2", "--duration", "60000"}));
    const std::string configuration = testenv::MakeTempDir("reload-fails") + "/halle.ini";
    WritePorts(configuration, {{sim.Port(0), ""}});
    NotifySocket notify(testenv::Root() + "/notify-reload-fails");
    RecorderProcess recorder;
    ASSERT_TRUE(recorder.StartReady(configuration, notify)) << recorder.Errors();

    // The settings name a data source that is gone by now; the servers have changed.
    platform::WriteProfileString("Settings", "DataSource", "entfernt");
    // The server list has to change too: a file that is the same as before is only logged as
    // "unverändert", as the test above shows, and then the missing data source need not come to
    // light.
    WritePorts(configuration, {{sim.Port(0), ""}, {sim.Port(1), ""}});
    recorder.Signal(SIGHUP);
    ASSERT_TRUE(recorder.WaitForEnd(kWaitMs)) << recorder.Errors();
    // Checked apart from the exit code, because the code means something only when no signal ended
    // the process.
    EXPECT_TRUE(recorder.Exited()) << recorder.Errors();
    EXPECT_EQ(recorder.ExitCode(), recorder::kExitFailure) << recorder.Errors();
    EXPECT_NE(recorder.Errors().find("kann nicht beginnen"), std::string::npos)
        << recorder.Errors();
}

TEST(RecorderLog, AServerLostAndRegainedIsLoggedOncePerChange) {
    SimulatedRun run;
    // The server closes its port after 1.5 s and listens again 3 s later.
    ASSERT_TRUE(run.Start(
        dbtest::AddSqliteDataSource(),
        {"--servers", "1", "--restart-at", "1500", "--restart-gap", "3000", "--duration", "60000"},
        1))
        << run.recorder.Errors();
    RecorderProcess& recorder = run.recorder;
    const std::string name = "Server 127.0.0.1:" + std::to_string(run.sim.Port(0));
    bool regained = false;
    for (int waited = 0; waited < 2 * kWaitMs && !regained; waited += 100) {
        // The connection at the start writes the first "verbunden." line, so the return of the
        // server is the second one. The count must be exactly 2; a third line would mean a change
        // logged twice.
        regained = Occurrences(recorder.Errors(), name + " verbunden.") == 2;
        usleep(100 * 1000);
    }
    EXPECT_TRUE(regained) << recorder.Errors();
    // The port stays closed for 3 s, and however often the recorder tries it in that time, the
    // loss may be logged once. The text ends in ": " because the reason follows it.
    EXPECT_EQ(Occurrences(recorder.Errors(), name + " verloren: "), 1u) << recorder.Errors();
    EXPECT_TRUE(recorder.Terminate()) << recorder.Errors();
}

// The servers that the log has named with line, one by one or counted in a summary line
// ("Dazu 30 weitere Server verbunden und 0 weitere verloren.").
std::size_t LoggedServers(const std::string& errors, const std::string& line,
                          const std::string& summaryWords) {
    // With 10 single lines and the summary "Dazu 30 weitere Server verbunden und 0 weitere
    // verloren." this gives 10 + 30 = 40 for the connected ones. The summary is not counted here
    // as a single line too, since it has neither " verbunden." with the full stop nor " verloren:
    // " with the colon.
    std::size_t counted = Occurrences(errors, line);
    // Only the exact words "weitere verloren" choose the second number of the summary; other words
    // choose the first. A call must therefore pass a line and summaryWords that belong together.
    const std::regex summary(summaryWords == "weitere verloren"
                                 ? "und ([0-9]+) weitere verloren"
                                 : "Dazu ([0-9]+) weitere Server verbunden");
    for (auto m = std::sregex_iterator(errors.begin(), errors.end(), summary);
         m != std::sregex_iterator(); ++m) {
        counted += std::stoul((*m)[1]);
    }
    return counted;
}

bool LoggedUntil(const RecorderProcess& recorder, const std::string& line,
                 const std::string& summaryWords, int servers) {
    for (int waited = 0; waited <= kWaitMs; waited += 100) {
        // Asks for equality, not for at least so many: a server named both by itself and in a
        // summary would push the sum past the number, and the wait would fail.
        if (LoggedServers(recorder.Errors(), line, summaryWords) ==
            static_cast<std::size_t>(servers)) {
            return true;
        }
        usleep(100 * 1000);
    }
    return false;
}

TEST(RecorderLog, ManyServersLostAtOnceMakeAFewLinesThatCountThemAll) {
    // Enough servers that the log has to gather some of them into summary lines. The last loop of
    // the test relies on this, for connecting as well as for losing them.
    constexpr int kServers = 40;
    SimulatedRun run;
    ASSERT_TRUE(run.Start(dbtest::AddSqliteDataSource(),
                          {"--servers", QString::number(kServers), "--quiet"}, kServers))
        << run.recorder.Errors();
    RecorderProcess& recorder = run.recorder;
    QJsonObject status;
    ASSERT_TRUE(StatusUntil(
        run.configuration,
        [](const QJsonObject& s) { return s["connectedServers"].toInt() == kServers; }, status));
    // The log has seen them all connected before they go.
    ASSERT_TRUE(LoggedUntil(recorder, " verbunden.", "Server verbunden", kServers))
        << recorder.Errors();
    // Ends the simulator as a whole, so that the 40 connections break together rather than one
    // after another.
    run.sim.Stop();
    ASSERT_TRUE(LoggedUntil(recorder, " verloren: ", "weitere verloren", kServers))
        << recorder.Errors();
    for (const char* line : {" verbunden.", " verloren: "}) {
        // LoggedUntil has shown that single lines and summaries add up to 40. Fewer than 40 single
        // lines then prove that summaries carried the rest.
        EXPECT_LT(Occurrences(recorder.Errors(), line), static_cast<std::size_t>(kServers))
            << "rate-limited: " << recorder.Errors();
    }
    EXPECT_TRUE(recorder.Terminate()) << recorder.Errors();
}

TEST(RecorderWatchdog, IsFedAtMostHalfItsIntervalApart) {
    // The service manager kills a unit whose pings are a whole interval apart; half of it
    // leaves a margin of half an interval for a busy machine.
    constexpr long kIntervalUsec = 2000000;
    SimulatedRun run;
    // The options are given by position: no notify path, standard error not announced as the
    // journal, then the watchdog interval.
    ASSERT_TRUE(
        run.Start(dbtest::AddSqliteDataSource(), {"--servers", "1"}, 1, {{}, false, kIntervalUsec}))
        << run.recorder.Errors();
    RecorderProcess& recorder = run.recorder;
    NotifySocket& notify = *run.notify;
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> pings;
    std::size_t seen = 0;
    // Six pings at half of a 2 s interval take about 5 s, so 20 s leaves ample time and still ends
    // the loop if no pings come.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (pings.size() < 6 && Clock::now() < deadline) {
        // The short wait keeps the time noted for a ping close to its arrival, since the clock is
        // read only after Receive has returned.
        notify.Receive(20);
        std::size_t count = 0;
        for (const std::string& a : notify.Assignments()) {
            count += a == "WATCHDOG=1" ? 1 : 0;
        }
        // The socket keeps the assignments from its beginning, so count is a running total and
        // seen says how many of them already have a time. Pings read in the same round get nearly
        // the same time.
        for (; seen < count; ++seen) {
            pings.push_back(Clock::now());
        }
    }
    ASSERT_EQ(pings.size(), 6u);
    for (std::size_t i = 1; i < pings.size(); ++i) {
        const auto gap =
            std::chrono::duration_cast<std::chrono::microseconds>(pings[i] - pings[i - 1]).count();
        // The limit is 2000000 * 3 / 4 = 1500000 µs: the 1 s that half the interval asks for, plus
        // half a second for a busy machine.
        EXPECT_LT(gap, kIntervalUsec * 3 / 4) << "ping " << i;
    }
    EXPECT_TRUE(recorder.Terminate()) << recorder.Errors();
}

// In a child that becomes the user nobody but keeps the right to pass file permissions
// (so that only the recorder's own check can turn it away): connects to path and asks
// for the status. 'A' answered, 'C' closed without an answer, 'E' no connection, 'U' the
// change of user failed.
char AskAsNobody(const std::string& path) {
    int report[2];
    if (pipe(report) != 0) {
        return 'U';
    }
    // The change of user cannot be undone, so it happens in a child and the test program stays
    // root. The outcome comes back as a single byte through the pipe.
    const pid_t child = fork();
    if (child == 0) {
        char outcome = 'U';
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        // Version 3 of the header takes two data blocks of 32 capabilities each. CAP_DAC_OVERRIDE
        // is number 1, so its bit is 2 in the first block; the second stays zero.
        data[0].effective = data[0].permitted = 1u << CAP_DAC_OVERRIDE;
        constexpr uid_t kNobody = 65534;
        // The order is fixed. PR_SET_KEEPCAPS must come before the change of user, which would
        // otherwise clear the permitted set. Groups are changed while the process is still root,
        // as it may not do so afterwards. The effective set is lost with the user even so, and
        // capset raises the one capability again. If a step fails, the rest is skipped and 'U'
        // remains.
        if (prctl(PR_SET_KEEPCAPS, 1) == 0 && setgroups(0, nullptr) == 0 &&
            setresgid(kNobody, kNobody, kNobody) == 0 &&
            setresuid(kNobody, kNobody, kNobody) == 0 && syscall(SYS_capset, &header, data) == 0 &&
            getuid() == kNobody) {
            // From here outcome is raised as far as the child gets: 'E' once it is the other user,
            // 'C' once connected, 'A' once a byte of an answer has come.
            outcome = 'E';
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // Copies one byte less than the field holds; as address starts zeroed, the path keeps
            // its terminating zero.
            std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
            if (fd >= 0 &&
                connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                outcome = 'C';
                // The recorder may have closed the connection by now. Without MSG_NOSIGNAL the
                // SIGPIPE would end the child before it has reported.
                [[maybe_unused]] const ssize_t sent = send(fd, "status\n", 7, MSG_NOSIGNAL);
                pollfd wait{fd, POLLIN, 0};
                char byte = 0;
                // A closed connection also wakes poll, but recv then returns 0, so the outcome
                // stays 'C'.
                if (poll(&wait, 1, 5000) == 1 && recv(fd, &byte, 1, 0) == 1) {
                    outcome = 'A';
                }
            }
        }
        [[maybe_unused]] const ssize_t written = write(report[1], &outcome, 1);
        // Leaves without running the exit handlers and flushing the output buffers that the child
        // copied from the test program.
        _exit(0);
    }
    // While the parent holds the writing end open, read would wait forever for a child that died
    // without reporting. Closed here, it returns 0 and the outcome is 'U'.
    close(report[1]);
    char outcome = 'U';
    if (child < 0 || read(report[0], &outcome, 1) != 1) {
        outcome = 'U';
    }
    close(report[0]);
    if (child > 0) {
        waitpid(child, nullptr, 0);
    }
    return outcome;
}

TEST(RecorderStatusSocket, APeerOfAnotherUserIsTurnedAway) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to become another user";
    }
    SimulatedRun run;
    ASSERT_TRUE(run.Start(dbtest::AddSqliteDataSource(), {"--servers", "1"}, 1))
        << run.recorder.Errors();
    const std::string& configuration = run.configuration;
    RecorderProcess& recorder = run.recorder;
    // 'C' says more than a refusal by file permissions would: the connection was made, and the
    // recorder itself ended it without sending a byte.
    EXPECT_EQ(AskAsNobody(Socketpath(configuration)), 'C');
    // The recorder's own user is answered, also after the refusal.
    int exitCode = -1;
    // Asked through the recorder's own --status way, as the user that runs it. One server in the
    // answer shows that the content is there and not just the exit code 0.
    EXPECT_EQ(Status(configuration, exitCode)["servers"].toArray().size(), 1);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(recorder.Terminate()) << recorder.Errors();
}

} // namespace
