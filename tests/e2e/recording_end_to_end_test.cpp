// Recording from end to end: the real program, started with -R and a configuration file,
// records from simulated RFID servers on loopback into a real database (SQLite3, and
// PostgreSQL when the test server runs); the stored rows are compared with the events
// that the simulators sent.
//
// Why the expected rows are exact: every event line of a script belongs to exactly one
// connection number of one server ("connection 1", "connection 2"), so it is sent once,
// however often the client reconnects. The sections that later connections get hold no
// events: a class-1 client reconnects after every fetch and then finds the buffer empty,
// as it is after the client's 770 on a real server; the restarting server sends its new
// events on its second connection only. Direct events of the class-1 server and all events
// of the disabled server are never delivered, and records with an impossible time are
// never stored. So the table must hold each expected row once, and nothing else.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "odbc/odbc_connection.h"
#include "odbc_test_sources.h"
#include "rfid_sim_process.h"
#include "script_events.h"
#include "test_environment.h"
#include "veltrana_process.h"

namespace {

struct ServerSetup {
    const char* name;
    const char* host;
    int eventClass;
    int interval; // seconds
    const char* password;
    const char* comment;
    bool disabled;
    bool refused;       // the simulator's refused port: nothing listens there
    const char* script; // nullptr: none
};

// Class 1: one fetch per connection, a new connection every interval.
const char* const kBufferedScript = R"(
# every later connection finds the buffer empty
expect 769
end
expect 770
bufend
connection 1
expect 769
buffered 1 0100000000000001 24 2 29 7 23 59 58 7
buffered 0 0100000000000002 24 13 1 0 8 0 0 1    # month 13
buffered 2 01000000000000ff 0 1 1 0 0 0 0 0 len 40
direct 1 0100000000000009 24 1 2 0 3 4 5 6       # class 1 ignores direct events
buffered 0 0100000000000004 99 12 31 0 0 0 59 255
end
expect 770
bufend
)";

const char* const kDirectScript = R"(
connection 1
expect 802
ack
direct 1 0200000000000001 7 3 5 0 14 7 9 200
msg 999 16 170                                  # unknown type, skipped by its length
direct 0 0200000000000002 24 3 32 0 14 7 9 1    # day 32
direct 0 F00DFACE12345678 24 3 6 0 0 0 0 3 len 40
direct 1 0200000000000004 24 3 6 0 24 0 0 4     # hour 24
direct 1 0200000000000005 24 3 7 0 1 2 3 0
)";

// Class 3: direct events, and a fetch every interval on the same connection.
const char* const kAllScript = R"(
connection 1
expect 802
ack
direct 1 0300000000000001 24 6 1 0 6 0 0 1
direct 0 0300000000000002 24 6 1 0 6 60 0 2     # minute 60
expect 769
buffered 1 0300000000000003 24 5 31 0 22 10 0 3
buffered 0 0300000000000004 24 5 31 0 22 10 60 4   # second 60
buffered 1 0300000000000005 24 5 31 0 22 11 0 5
end
expect 770
bufend
direct 0 0300000000000006 24 6 1 0 6 0 5 6      # direct events go on after a fetch
expect 769
end                                             # nothing buffered since
expect 770
bufend
)";

// Behind the password "s3cret pw!"; the output leaves in pieces of 3 bytes at first.
const char* const kPasswordScript = R"(
connection 1
expect 802
fragment 3
ack
direct 1 0400000000000001 10 10 10 0 10 10 10 10
direct 0 0400000000000002 10 10 10 0 10 10 10 11
fragment 0
direct 1 0400000000000003 10 10 11 0 0 0 0 12
)";

// Class 3 again: after the first fetch the server closes its port and the connection and
// listens again; the client comes back after its pause.
const char* const kRestartScript = R"(
connection 1
expect 802
ack
direct 1 0600000000000001 24 7 1 0 12 0 0 1
expect 769
buffered 0 0600000000000002 24 7 1 0 11 0 0 2
end
expect 770
bufend
wait 300
restart 500
connection 2
expect 802
ack
direct 1 0600000000000003 24 7 1 0 12 30 0 3
direct 1 0600000000000004 24 7 32 0 12 30 0 4   # day 32
expect 769
end                                             # acknowledged on connection 1
expect 770
bufend
)";

const char* const kDisabledScript = R"(
expect 802
ack
direct 1 0700000000000001 24 1 1 0 0 0 0 0
)";

// In the order of the configuration file: DeviceIDs 1 to 7 in a new database.
const ServerSetup kServers[] = {
    {"buffered", "localhost", 1, 2, "", "Tor 'Nord'", false, false, kBufferedScript},
    {"direct", "127.0.0.1", 2, 300, "", "Halle 2, direkt", false, false, kDirectScript},
    {"all", "127.0.0.1", 3, 2, "", "Rampe alle", false, false, kAllScript},
    {"password", "127.0.0.1", 2, 300, "s3cret pw!", "mit Passwort", false, false, kPasswordScript},
    {"refused", "127.0.0.1", 2, 300, "", "abgewiesen", false, true, nullptr},
    {"restart", "127.0.0.1", 3, 2, "", "startet neu", false, false, kRestartScript},
    {"disabled", "127.0.0.1", 2, 300, "", "deaktiviert", true, false, kDisabledScript},
};

constexpr char kClassLetters[] = " bda";
constexpr int kArrivalLimitMs = 40000;
// Long enough for two more class-1 fetches and another class-3 fetch: a duplicate or a
// late refused record would show up.
constexpr int kSettleMs = 4000;

std::string ConfigurationLine(const ServerSetup& s, int port) {
    return std::string(s.host) + "\t" + std::to_string(port) + "\t" + s.password + "\t" +
           std::to_string(s.interval) + "\t" + std::to_string(s.eventClass) + "\t" + s.comment +
           "\t" + (s.disabled ? "0x01" : "0x00") + "\r\n";
}

class RecordingEndToEnd : public dbtest::OnEachDatabase {
protected:
    // Starts one simulator per server and writes the configuration file; fills the rows
    // that Devices and Events must hold in the end.
    void StartServers(const std::string& dir) {
        std::string configuration = "QZRD1\r\n";
        for (const ServerSetup& s : kServers) {
            QStringList arguments{"--duration", "120000"};
            if (s.script) {
                const std::string path = dir + "/" + s.name + ".txt";
                ASSERT_TRUE(testenv::WriteFile(path, s.script));
                arguments << "--script" << QString::fromStdString(path);
            }
            if (*s.password) {
                arguments << "--password" << s.password;
            }
            if (s.refused) {
                arguments << "--refused"
                          << "1";
            }
            auto sim = std::make_unique<RfidSimProcess>();
            ASSERT_TRUE(sim->Start(arguments)) << s.name;
            const int port = s.refused ? sim->RefusedPorts().at(0) : sim->Port();
            const int deviceId = static_cast<int>(sims.size()) + 1;
            configuration += ConfigurationLine(s, port);
            expectedDevices.push_back(std::to_string(deviceId) + "|" + s.host + "|" +
                                      std::to_string(port) + "|" + kClassLetters[s.eventClass] +
                                      "|" + s.comment);
            if (s.script && !s.disabled) {
                for (const std::string& row : e2e::StoredRowsOf(s.script, s.eventClass, deviceId)) {
                    expectedEvents.push_back(row);
                }
            }
            sims.push_back(std::move(sim));
        }
        std::sort(expectedEvents.begin(), expectedEvents.end());
        configPath = dir + "/halle.ini";
        ASSERT_TRUE(testenv::WriteFile(configPath, configuration));
    }

    std::optional<std::vector<std::string>> StoredEvents() {
        auto rows = dbtest::QueryRows(
            dataSource, "SELECT TagID, Recorded, Direction, Filterset, DeviceID FROM Events", 5);
        if (rows) {
            std::sort(rows->begin(), rows->end());
        }
        return rows;
    }

    // What the program and the simulators reported, for the failure message.
    void PrintReports() {
        std::cout << "--- program output:\n" << program.Output() << "\n";
        for (std::size_t i = 0; i < sims.size(); ++i) {
            std::cout << "--- simulator of " << kServers[i].name << ":\n";
            for (const std::string& line : sims[i]->Lines()) {
                std::cout << line << "\n";
            }
        }
    }

    std::vector<std::unique_ptr<RfidSimProcess>> sims;
    std::vector<std::string> expectedDevices;
    std::vector<std::string> expectedEvents;
    std::string configPath;
    e2e::VeltranaProcess program;
};

} // namespace

TEST_P(RecordingEndToEnd, StoresEveryValidEventOnceWithItsServersDeviceId) {
    dbtest::ErrorDialogRecorder dialogs; // the polls before the tables exist fail
    ASSERT_NO_FATAL_FAILURE(StartServers(testenv::MakeTempDir("e2e")));
    ASSERT_TRUE(e2e::WriteRecordingSettings(dataSource));
    ASSERT_TRUE(program.Start({"-R", QString::fromStdString(configPath)}));

    QElapsedTimer clock;
    clock.start();
    std::optional<std::vector<std::string>> stored;
    while (clock.elapsed() < kArrivalLimitMs && program.Running()) {
        stored = StoredEvents();
        if (stored && stored->size() >= expectedEvents.size()) {
            break;
        }
        e2e::PumpEvents(250);
    }
    const qint64 arrivalMs = clock.elapsed();
    e2e::PumpEvents(kSettleMs);
    ASSERT_TRUE(program.Running()) << program.Output();
    EXPECT_TRUE(program.Terminate(10000));
    EXPECT_TRUE(program.EndedCleanly()) << program.Output();

    stored = StoredEvents();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, expectedEvents) << "all rows there after " << arrivalMs << " ms";
    EXPECT_EQ(dbtest::QueryRows(dataSource,
                                "SELECT DeviceID, Host, Port, EventClass, Description FROM Devices "
                                "ORDER BY DeviceID",
                                5),
              expectedDevices);
    // The disabled server's recorder never connects.
    EXPECT_EQ(sims.back()->Count("ACCEPT"), 0);
    if (HasFailure()) {
        PrintReports();
    }
}

INSTANTIATE_ON_EACH_DATABASE(RecordingEndToEnd);
