// veltrana-recorder in the sandbox of its unit, rebuilt with bwrap where systemd cannot
// run: the whole file system read-only but for the data folder, the user's ODBC ini file
// and the runtime folder, and a private /tmp. It records into an SQLite3 file of its data
// folder and into PostgreSQL over TCP and over the server's Unix socket. And whatever the
// umask, the folders and files it makes are its user's alone.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QStringList>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "odbc/data_source_ini.h"
#include "odbc_test_sources.h"
#include "platform/profile.h"
#include "recorder_process.h"
#include "rfid_sim_process.h"
#include "test_environment.h"

using namespace recordertest;

namespace {

constexpr int kEventsPerServer = 30;
constexpr int kServers = 2;
constexpr int kWaitMs = 20000;

long Rows(const std::string& dataSource) {
    const auto rows = dbtest::QueryRows(dataSource, "SELECT COUNT(*) FROM Events", 1);
    return rows && !rows->empty() ? std::stol(rows->front()) : -1;
}

std::string WriteConfiguration(RfidSimProcess& sim) {
    std::string text = "QZRD1\r\n";
    for (int i = 0; i < kServers; ++i) {
        text += "127.0.0.1\t" + std::to_string(sim.Port(static_cast<std::size_t>(i))) +
                "\t\t300\t2\tTor " + std::to_string(i + 1) + "\t0x00\r\n";
    }
    const std::string path = testenv::MakeTempDir("sandbox-config") + "/halle.ini";
    testenv::WriteFile(path, text);
    return path;
}

unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Asks the recorder's status until its servers have delivered every event.
bool EveryEventArrives(const std::string& configuration) {
    constexpr int kPauseMs = 100;
    for (int waited = 0; waited <= kWaitMs; waited += kPauseMs) {
        std::string out;
        std::string err;
        if (RunRecorder({"--status", QString::fromStdString(configuration)}, out, err) == 0) {
            long events = 0;
            const QJsonObject status =
                QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
            for (const QJsonValue server : status["servers"].toArray()) {
                events += server.toObject()["events"].toInteger();
            }
            if (events == kServers * kEventsPerServer) {
                return true;
            }
        }
        ::usleep(kPauseMs * 1000);
    }
    return false;
}

bool BwrapRuns() {
    return !QStandardPaths::findExecutable("bwrap").isEmpty() &&
           std::system("bwrap --ro-bind / / --dev /dev --proc /proc true >/dev/null 2>&1") == 0;
}

// A fresh data folder for the recorder, as $XDG_DATA_HOME/Veltrana.
std::string FreshDataFolder() {
    const std::string dataHome = testenv::MakeTempDir("sandbox-data");
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    return dataHome + "/Veltrana";
}

// The unit's sandbox: what the unit makes writable is bound writable here, the rest of
// the test's folders (below /tmp, which is private) read-only.
QStringList UnitSandbox(const std::string& dataFolder) {
    QStringList arguments{"bwrap",
                          "--die-with-parent",
                          "--ro-bind",
                          "/",
                          "/",
                          "--dev",
                          "/dev",
                          "--proc",
                          "/proc",
                          "--tmpfs",
                          "/tmp",
                          "--ro-bind",
                          QString::fromStdString(testenv::Root()),
                          QString::fromStdString(testenv::Root())};
    // The build may lie below /tmp too, which the sandbox replaces: its programs stay seen.
    const QString programs = QFileInfo(VELTRANA_RECORDER_PATH).absolutePath();
    arguments << "--ro-bind" << programs << programs;
    if (const char* socketDir = std::getenv("VELTRANA_PG_SOCKET_DIR"); socketDir && *socketDir) {
        arguments << "--ro-bind" << socketDir << socketDir;
    }
    for (const std::string& writable :
         {dataFolder, RuntimeFolder(), std::string(std::getenv("ODBCINI"))}) {
        arguments << "--bind" << QString::fromStdString(writable)
                  << QString::fromStdString(writable);
    }
    return arguments;
}

struct SandboxCase {
    const char* name;
    // The data source to record into; empty when this machine lacks what it needs.
    std::string (*make)(const std::string& dataFolder);
};

std::string SqliteInDataFolder(const std::string& dataFolder) {
    const std::string name = "sandbox-lite";
    dbtest::AppendDataSource(name, dbtest::kSqliteDriver, {"Database=" + dataFolder + "/halle.db"});
    return name;
}

std::string PostgreSqlOverTcp(const std::string&) {
    const auto server = dbtest::PgFromEnvironment();
    return server ? dbtest::AddPgDataSource(*server, "sandbox-tcp") : std::string();
}

std::string PostgreSqlOverUnixSocket(const std::string&) {
    const auto server = dbtest::PgFromEnvironment();
    const char* socketDir = std::getenv("VELTRANA_PG_SOCKET_DIR");
    if (!server || !socketDir || !*socketDir) {
        return {};
    }
    const std::string overTcp = dbtest::AddPgDataSource(*server, "sandbox-unix-db");
    const std::string name = "sandbox-unix";
    dbtest::AppendDataSource(name, dbtest::kPgDriver,
                             {std::string("Servername=") + socketDir, "Port=" + server->port,
                              "Database=" + db::ReadDataSourceValue(overTcp, "Database"),
                              "Username=" + server->user});
    return name;
}

TEST(RecorderSandbox, RecordsEveryEventWithOnlyTheUnitsPathsWritable) {
    if (!BwrapRuns()) {
        GTEST_SKIP() << "bwrap is missing or may not make namespaces here";
    }
    const SandboxCase cases[] = {
        {"SQLite3 in the data folder", SqliteInDataFolder},
        {"PostgreSQL over TCP", PostgreSqlOverTcp},
        {"PostgreSQL over its Unix socket", PostgreSqlOverUnixSocket},
    };
    for (const SandboxCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dataFolder = FreshDataFolder();
        // Made before the sandbox starts, as the unit's ExecStartPre= does.
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dataFolder)));
        const std::string source = c.make(dataFolder);
        if (source.empty()) {
            ADD_FAILURE() << "no PostgreSQL server for the tests";
            continue;
        }
        testenv::ResetSettings();
        platform::WriteProfileString("Settings", "DataSource", source);
        platform::WriteProfileInt("Settings", "QuickConnect", 1);

        RfidSimProcess sim;
        ASSERT_TRUE(sim.Start({"--servers", QString::number(kServers), "--direct",
                               QString::number(kEventsPerServer), "--rate", "200"}));
        const std::string configuration = WriteConfiguration(sim);
        NotifySocket notify(testenv::Root() + "/notify-sandbox-" + source);
        RecorderOptions options;
        options.wrapper = UnitSandbox(dataFolder);
        // Log lines with their priorities: nothing may have failed or been refused.
        options.journalStream = true;
        RecorderProcess recorder;
        ASSERT_TRUE(recorder.StartReady(configuration, notify, options)) << recorder.Errors();
        // The status client outside reaches the recorder inside, until every event is in.
        ASSERT_TRUE(EveryEventArrives(configuration)) << recorder.Errors();
        EXPECT_TRUE(recorder.Terminate()) << recorder.Errors();
        EXPECT_EQ(Rows(source), kServers * kEventsPerServer) << recorder.Errors();
        for (const char* priority : {"<3>", "<4>"}) {
            EXPECT_EQ(recorder.Errors().find(priority), std::string::npos) << recorder.Errors();
        }
    }
}

TEST(RecorderModes, FoldersAndFilesAreTheUsersAloneUnderUmaskZero) {
    const std::string dataFolder = FreshDataFolder();
    // The default data source, whose SQLite3 file the recorder places in its data folder.
    testenv::ResetSettings();
    platform::WriteProfileInt("Settings", "QuickConnect", 1);
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", QString::number(kServers), "--direct",
                           QString::number(kEventsPerServer), "--rate", "200"}));
    const std::string configuration = WriteConfiguration(sim);
    NotifySocket notify(testenv::Root() + "/notify-modes");
    RecorderProcess recorder;
    {
        const testenv::ScopedUmask anyMode(0000);
        ASSERT_TRUE(recorder.StartReady(configuration, notify)) << recorder.Errors();
    }
    // While it runs: its lock files are there.
    EXPECT_EQ(ModeOf(dataFolder), 0700u);
    EXPECT_EQ(ModeOf(dataFolder + "/journal"), 0700u);
    int files = 0;
    for (const std::string& folder : {dataFolder, RuntimeFolder()}) {
        QDirIterator each(QString::fromStdString(folder), QDir::Files | QDir::Hidden,
                          QDirIterator::Subdirectories);
        while (each.hasNext()) {
            const std::string file = each.next().toStdString();
            EXPECT_EQ(ModeOf(file), 0600u) << file;
            ++files;
        }
    }
    EXPECT_GT(files, 0);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dataFolder + "/Q_Z RFID Tag Database.db")))
        << "the default data source's file";
    EXPECT_TRUE(recorder.Terminate()) << recorder.Errors();
}

} // namespace
