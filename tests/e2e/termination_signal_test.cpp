// The built program ended by a termination signal, as a session, a service manager or
// Ctrl+C ends it: it runs its normal shutdown and writes its settings.
#include <QSettings>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "loopback_address.h"
#include "odbc_test_sources.h"
#include "platform/fd_limit.h"
#include "platform/profile.h"
#include "test_environment.h"
#include "veltrana_process.h"

namespace {

constexpr int kStartMs = 10000;
constexpr int kEndMs = 10000;

QString Setting(const char* key) {
    return QSettings(QString::fromStdString(platform::ProfilePath()), QSettings::IniFormat)
        .value(key)
        .toString();
}

struct SignalCase {
    const char* name;
    int signal;
};

class TerminationSignalTest : public ::testing::TestWithParam<SignalCase> {
protected:
    void SetUp() override {
        testenv::ResetSettings();
        dir = testenv::MakeTempDir("signal");
    }
    std::string dir;
};

TEST_P(TerminationSignalTest, WritesWindowSizeAndDatabaseSettings) {
    // Settings without the entries that only the shutdown writes.
    ASSERT_TRUE(e2e::WriteRecordingSettings("gone away"));
    const std::string config = dir + "/halle.ini";
    testenv::WriteFile(config, "QZRD1\r\n127.0.0.1\t1\t\t300\t2\tTor\t0x00\r\n");
    e2e::VeltranaProcess program;
    ASSERT_TRUE(program.Start({QString::fromStdString(config)}));
    ASSERT_TRUE(program.WaitUntilSignalsCaught(kStartMs));

    program.Signal(GetParam().signal);
    ASSERT_TRUE(program.WaitForEnd(kEndMs)) << program.Output();
    EXPECT_TRUE(program.EndedCleanly()) << program.Output();
    EXPECT_GT(Setting("Window/SizeX").toInt(), 0);
    EXPECT_GT(Setting("Window/SizeY").toInt(), 0);
    EXPECT_EQ(Setting("Settings/DataSource"), "gone away");
    EXPECT_EQ(Setting("Settings/QuickConnect"), "1");
    EXPECT_TRUE(QSettings(QString::fromStdString(platform::ProfilePath()), QSettings::IniFormat)
                    .contains("Settings/UserName"));
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalTest,
                         ::testing::Values(SignalCase{"Term", SIGTERM}, SignalCase{"Int", SIGINT},
                                           SignalCase{"Hup", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TerminationSignalWhileRecording, StopsRecordingAndEndsCleanly) {
    testenv::ResetSettings();
    const std::string dataSource = dbtest::AddSqliteDataSource("signal");
    ASSERT_TRUE(e2e::WriteRecordingSettings(dataSource));
    const std::string config = testenv::MakeTempDir("signal") + "/rec.ini";
    testenv::WriteFile(config, "QZRD1\r\n127.0.0.1\t1\t\t300\t2\tTor\t0x00\r\n");
    e2e::VeltranaProcess program;
    ASSERT_TRUE(program.Start({"-R", QString::fromStdString(config)}));
    ASSERT_TRUE(program.WaitUntilSignalsCaught(kStartMs));

    program.Signal(SIGTERM);
    ASSERT_TRUE(program.WaitForEnd(kEndMs)) << program.Output();
    EXPECT_TRUE(program.EndedCleanly()) << program.Output();
    EXPECT_EQ(Setting("Settings/DataSource").toStdString(), dataSource);
    // Written by the shutdown alone, also when the window is minimised.
    EXPECT_TRUE(QSettings(QString::fromStdString(platform::ProfilePath()), QSettings::IniFormat)
                    .contains("Settings/UserName"));
}

TEST(TerminationSignalDuringStartup, EndsTheProgramWhileAMessageBoxIsOpen) {
    testenv::ResetSettings();
    // A named file that is no configuration: message 226 waits for an answer before the
    // main loop runs. A signal that comes before the box opens waits in the program's
    // signal pipe until the box's own event loop reads it, so the outcome is the same.
    const std::string bad = testenv::MakeTempDir("signal") + "/bad.ini";
    testenv::WriteFile(bad, "nothing\r\n");
    e2e::VeltranaProcess program;
    ASSERT_TRUE(program.Start({QString::fromStdString(bad)}));
    ASSERT_TRUE(program.WaitUntilSignalsCaught(kStartMs));

    program.Signal(SIGTERM);
    ASSERT_TRUE(program.WaitForEnd(kEndMs)) << "the start-up message box kept it running";
    // The failed start-up file ends the program with its failure code, by itself.
    EXPECT_TRUE(program.Exited());
    EXPECT_EQ(program.ExitCode(), 1);
}

// Loopback ports on which nothing listens: bound, so that nobody else takes them while
// the test runs, but not listening, so that connecting to them is refused at once.
class RefusedPorts {
public:
    explicit RefusedPorts(int count) {
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in address = testenv::LoopbackAddress();
            if (fd < 0 ||
                ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                if (fd >= 0) {
                    ::close(fd);
                }
                break;
            }
            fds.push_back(fd);
            ports.push_back(testenv::BoundPort(fd));
        }
    }
    ~RefusedPorts() {
        for (int fd : fds) {
            ::close(fd);
        }
    }
    RefusedPorts(const RefusedPorts&) = delete;
    RefusedPorts& operator=(const RefusedPorts&) = delete;

    std::vector<int> ports;

private:
    std::vector<int> fds;
};

// A large configuration of distinct servers on the refused ports: each port under several
// spellings of 127.0.0.1 (leading zeros in its last part), which are different servers
// to the program and the same address to the system.
std::string LargeConfiguration(const std::string& dir, const std::vector<int>& ports,
                               int spellings) {
    std::string text = "QZRD1\r\n";
    for (int spelling = 0; spelling < spellings; ++spelling) {
        const std::string host =
            "127.0.0." + std::string(static_cast<std::size_t>(spelling), '0') + "1";
        for (int port : ports) {
            text += host + "\t" + std::to_string(port) + "\t\t300\t2\tTor " + std::to_string(port) +
                    "\t0x00\r\n";
        }
    }
    const std::string path = dir + "/gross.ini";
    testenv::WriteFile(path, text);
    return path;
}

struct StartMoment {
    const char* name;
    bool afterRegistration; // else as soon as the handlers are installed
};

class TerminationDuringLargeStart : public ::testing::TestWithParam<StartMoment> {};

} // namespace

// The start of fifteen thousand distinct servers gives the event loop room between its slices: a
// signal at any moment of it ends the program within a second (a blocking start took
// many), with the settings written; on a loaded machine it takes less than 0.7 s.
TEST_P(TerminationDuringLargeStart, EndsTheProgramPromptlyWithTheSettingsWritten) {
    constexpr int kPorts = 3000;
    constexpr int kSpellings = 5;
    constexpr int kPromptEndMs = 1000;
    platform::RaiseFileLimit();
    const RefusedPorts refused(kPorts);
    ASSERT_EQ(refused.ports.size(), static_cast<std::size_t>(kPorts));
    testenv::ResetSettings();
    const std::string dataSource = dbtest::AddSqliteDataSource("large");
    ASSERT_TRUE(e2e::WriteRecordingSettings(dataSource));
    const std::string config =
        LargeConfiguration(testenv::MakeTempDir("large"), refused.ports, kSpellings);
    e2e::VeltranaProcess program;
    ASSERT_TRUE(program.Start({"-R", QString::fromStdString(config)}));
    ASSERT_TRUE(program.WaitUntilSignalsCaught(kStartMs));
    if (GetParam().afterRegistration) {
        // Registered in one transaction: then the recorders connect, slice by slice.
        ASSERT_TRUE(e2e::WaitFor(
            [&] {
                return e2e::CountRows(dataSource, "SELECT COUNT(*) FROM Devices") ==
                       kPorts * kSpellings;
            },
            kStartMs, 5))
            << program.Output();
    }

    program.Signal(SIGTERM);
    EXPECT_TRUE(program.WaitForEnd(kPromptEndMs)) << "still running after the signal";
    ASSERT_TRUE(program.WaitForEnd(kEndMs)) << program.Output();
    EXPECT_TRUE(program.EndedCleanly()) << program.Output();
    EXPECT_EQ(Setting("Settings/DataSource").toStdString(), dataSource);
    EXPECT_TRUE(QSettings(QString::fromStdString(platform::ProfilePath()), QSettings::IniFormat)
                    .contains("Settings/UserName"));
}

INSTANTIATE_TEST_SUITE_P(Moments, TerminationDuringLargeStart,
                         ::testing::Values(StartMoment{"AtOnce", false},
                                           StartMoment{"WhileConnecting", true}),
                         [](const auto& info) { return std::string(info.param.name); });
