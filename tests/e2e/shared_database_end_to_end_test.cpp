// Two recorders, one database: two copies of the real program, each with 50 servers of
// its own simulator and each in its own home folder (as on two machines), start recording
// at the same moment into one data source with no tables yet. Both must come up, every
// server must get its own DeviceID, and the events of all 100 servers must arrive.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "odbc_test_sources.h"
#include "platform/profile.h"
#include "rfid_sim_process.h"
#include "test_environment.h"
#include "veltrana_process.h"

namespace {

constexpr int kPrograms = 2;
constexpr int kServersEach = 50;
constexpr int kEventsPerServer = 2; // direct events on the one connection of each server
constexpr int kArrivalLimitMs = 40000;

// Sets the variables for as long as it lives, and puts the old values back.
class ScopedEnvironment {
public:
    void Set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// Where the settings file lies below a configuration folder.
std::string ProfilePathBelow(const std::string& configDir) {
    const std::string path = platform::ProfilePath();
    const std::string current = std::getenv("XDG_CONFIG_HOME");
    return configDir + path.substr(current.size());
}

// A home folder of its own with the settings to record into dataSource without login.
bool MakeHome(const std::string& home, const std::string& dataSource) {
    const std::string settings = ProfilePathBelow(home + "/config");
    QDir().mkpath(QFileInfo(QString::fromStdString(settings)).absolutePath());
    QDir().mkpath(QString::fromStdString(home + "/data"));
    // A runtime folder of its own too (as a second machine's session has): there the
    // program looks for another copy of itself to hand its command line to.
    const QString runtime = QString::fromStdString(home + "/runtime");
    if (!QDir().mkpath(runtime) ||
        !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        return false;
    }
    return testenv::WriteFile(settings,
                              "[Settings]\nDataSource=" + dataSource + "\nQuickConnect=1\n");
}

class SharedDatabaseEndToEnd : public dbtest::OnEachDatabase {
protected:
    // Per device: number of events stored.
    std::map<std::string, int> EventsPerDevice() {
        std::map<std::string, int> counts;
        const auto rows = dbtest::QueryRows(
            dataSource, "SELECT DeviceID, COUNT(*) FROM Events GROUP BY DeviceID", 2);
        for (const std::string& row : rows.value_or(std::vector<std::string>{})) {
            const auto bar = row.find('|');
            counts[row.substr(0, bar)] = std::stoi(row.substr(bar + 1));
        }
        return counts;
    }

    bool AllArrived() {
        const auto counts = EventsPerDevice();
        if (counts.size() < static_cast<std::size_t>(kPrograms * kServersEach)) {
            return false;
        }
        for (const auto& [device, count] : counts) {
            if (count < kEventsPerServer) {
                return false;
            }
        }
        return true;
    }

    RfidSimProcess sims[kPrograms];
    e2e::VeltranaProcess programs[kPrograms];
};

} // namespace

TEST_P(SharedDatabaseEndToEnd, TwoProgramsStartedTogetherOnEmptyTablesBothRecord) {
    dbtest::ErrorDialogRecorder dialogs; // the polls before the tables exist fail
    const std::string dir = testenv::MakeTempDir("shared");
    std::vector<std::string> configs;
    std::set<std::string> servers;
    for (int p = 0; p < kPrograms; ++p) {
        ASSERT_TRUE(
            sims[p].Start({"--servers", QString::number(kServersEach), "--direct",
                           QString::number(kEventsPerServer), "--duration", "120000", "--quiet"}));
        ASSERT_EQ(sims[p].Ports().size(), static_cast<std::size_t>(kServersEach));
        std::string configuration = "QZRD1\r\n";
        for (const int port : sims[p].Ports()) {
            configuration += "127.0.0.1\t" + std::to_string(port) + "\t\t300\t2\tRekorder " +
                             std::to_string(p + 1) + "\t0x00\r\n";
            servers.insert("127.0.0.1|" + std::to_string(port));
        }
        configs.push_back(dir + "/recorder" + std::to_string(p + 1) + ".ini");
        ASSERT_TRUE(testenv::WriteFile(configs.back(), configuration));
        ASSERT_TRUE(MakeHome(dir + "/home" + std::to_string(p + 1), dataSource));
    }
    for (int p = 0; p < kPrograms; ++p) {
        const std::string home = dir + "/home" + std::to_string(p + 1);
        ScopedEnvironment environment;
        environment.Set("HOME", home);
        environment.Set("XDG_CONFIG_HOME", home + "/config");
        environment.Set("XDG_DATA_HOME", home + "/data");
        environment.Set("XDG_RUNTIME_DIR", home + "/runtime");
        ASSERT_TRUE(programs[p].Start({"-R", QString::fromStdString(configs[p])}));
    }

    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kArrivalLimitMs && programs[0].Running() && programs[1].Running() &&
           !AllArrived()) {
        e2e::PumpEvents(250);
    }
    EXPECT_TRUE(AllArrived()) << "events of " << EventsPerDevice().size() << " devices after "
                              << clock.elapsed() << " ms";

    const auto devices =
        dbtest::QueryRows(dataSource, "SELECT DeviceID, Host, Port FROM Devices", 3);
    ASSERT_TRUE(devices.has_value());
    std::set<std::string> ids;
    std::set<std::string> registered;
    for (const std::string& row : *devices) {
        const auto bar = row.find('|');
        ids.insert(row.substr(0, bar));
        registered.insert(row.substr(bar + 1));
    }
    EXPECT_EQ(devices->size(), servers.size());
    EXPECT_EQ(registered, servers);
    EXPECT_EQ(ids.size(), servers.size()) << "two servers share a DeviceID";
    for (int p = 0; p < kPrograms; ++p) {
        EXPECT_TRUE(programs[p].Running()) << programs[p].Output();
        EXPECT_TRUE(programs[p].Terminate(10000));
        EXPECT_TRUE(programs[p].EndedCleanly()) << programs[p].Output();
        if (HasFailure()) {
            std::cout << "--- program " << p + 1 << ":\n" << programs[p].Output() << "\n";
        }
    }
}

INSTANTIATE_ON_EACH_DATABASE(SharedDatabaseEndToEnd);
