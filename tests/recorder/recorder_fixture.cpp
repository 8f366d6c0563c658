/*
 * Sets up and watches one recorder run for the tests: settings and a configuration go to disk, a
 * simulator supplies the servers, and polling tells when an expected state is reached.
 * SimulatedRun::Start shows the order needed, since the configuration holds ports that only a
 * started simulator can give. The polling functions return false on a timeout instead of failing
 * the test, so callers have to assert on the result.
 */
#include "recorder_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <unistd.h>

#include "odbc_test_sources.h"
#include "platform/profile.h"
#include "recording/recording_claim.h"
#include "test_environment.h"

namespace recordertest {

namespace {

int NextNumber() {
    static int number = 0;
    return ++number;
}

} // namespace

long QueryNumber(const std::string& dataSource, const std::string& query) {
    const auto rows = dbtest::QueryRows(dataSource, query, 1);
    // A missing result and an empty one both give -1, which is below any row count, so a poll such
    // as Rows(source) >= 60 simply goes on.
    return rows && !rows->empty() ? std::stol(rows->front()) : -1;
}

long Rows(const std::string& dataSource) {
    return QueryNumber(dataSource, "SELECT COUNT(*) FROM Events");
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    constexpr int kPauseMs = 50;
    for (int waited = 0; waited < timeoutMs; waited += kPauseMs) {
        if (done()) {
            return true;
        }
        usleep(kPauseMs * 1000);
    }
    // One last look after the final pause. Only the pauses count towards timeoutMs, so a slow
    // done() makes the real wait longer.
    return done();
}

void WriteSettings(const std::string& dataSource, int groupCommitMs) {
    testenv::ResetSettings();
    platform::WriteProfileString("Settings", "DataSource", dataSource);
    platform::WriteProfileInt("Settings", "QuickConnect", 1);
    platform::WriteProfileInt("Settings", "GroupCommitMs", groupCommitMs);
}

std::string WriteConfiguration(RfidSimProcess& sim, int servers, const std::string& password,
                               const std::string& folderName) {
    std::string text = "QZRD1\r\n";
    for (int i = 0; i < servers; ++i) {
        text += "127.0.0.1\t" + std::to_string(sim.Port(static_cast<std::size_t>(i))) + "\t" +
                password + "\t300\t2\tTor " + std::to_string(i + 1) + "\t0x00\r\n";
    }
    std::string folder = testenv::MakeTempDir("config" + std::to_string(NextNumber()));
    if (!folderName.empty()) {
        folder += "/" + folderName;
        mkdir(folder.c_str(), 0700);
    }
    const std::string path = folder + "/halle.ini";
    testenv::WriteFile(path, text);
    return path;
}

QJsonObject Status(const std::string& configuration, int& exitCode) {
    std::string out;
    std::string err;
    // Runs a second recorder process as the client. Output that is not JSON becomes an empty
    // object whose keys read as "" or 0, so callers need exitCode to tell that from a real answer.
    exitCode = RunRecorder({"--status", QString::fromStdString(configuration)}, out, err);
    return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
}

long EventsInStatus(const QJsonObject& status) {
    long events = 0;
    for (const QJsonValue server : status["servers"].toArray()) {
        events += server.toObject()["events"].toInteger();
    }
    return events;
}

bool StatusUntil(const std::string& configuration,
                 const std::function<bool(const QJsonObject&)>& done, QJsonObject& status,
                 int timeoutMs) {
    constexpr int kPauseMs = 100;
    for (int waited = 0; waited <= timeoutMs; waited += kPauseMs) {
        int exitCode = -1;
        // Overwritten on each pass, so after a timeout the caller still has the last answer for
        // its failure message.
        status = Status(configuration, exitCode);
        if (exitCode == 0 && done(status)) {
            return true;
        }
        usleep(kPauseMs * 1000);
    }
    return false;
}

std::string Socketpath(const std::string& configuration) {
    return RuntimeFolder() + "/veltrana-recorder-" +
           recording::NameKey(recording::CanonicalConfigurationPath(configuration)) + ".socket";
}

bool SimulatedRun::Start(const std::string& dataSource, const QStringList& simArguments,
                         int servers, RecorderOptions options) {
    WriteSettings(dataSource, 0);
    if (!sim.Start(simArguments)) {
        return false;
    }
    configuration = WriteConfiguration(sim, servers);
    notify = std::make_unique<NotifySocket>(testenv::Root() + "/notify-run" +
                                            std::to_string(NextNumber()));
    return recorder.StartReady(configuration, *notify, std::move(options));
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Moving on by one character counts overlapping hits too: "aa" occurs twice in "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace recordertest
