// What the recorder's tests share: the settings and configuration files a recorder reads,
// its status as JSON, and the rows its data source holds.
#pragma once

#include <QJsonObject>

#include <QStringList>

#include <functional>
#include <memory>
#include <string>

#include "recorder_process.h"
#include "rfid_sim_process.h"

namespace recordertest {

constexpr int kWaitMs = 20000;

// The number that query gives on dataSource; -1 when it gives none.
long QueryNumber(const std::string& dataSource, const std::string& query);
// The rows of Events in dataSource.
long Rows(const std::string& dataSource);
// Polls done until it holds, at most timeoutMs.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs);

// Settings that record into dataSource without a login prompt.
void WriteSettings(const std::string& dataSource, int groupCommitMs);

// A configuration of the simulator's first servers in a folder of its own (named after
// folderName when given), each server with password.
std::string WriteConfiguration(RfidSimProcess& sim, int servers, const std::string& password = {},
                               const std::string& folderName = {});

// The --status answer of the recorder of configuration, and the exit code of the query.
QJsonObject Status(const std::string& configuration, int& exitCode);
long EventsInStatus(const QJsonObject& status);
// Polls the status until done(status) holds, at most timeoutMs.
bool StatusUntil(const std::string& configuration,
                 const std::function<bool(const QJsonObject&)>& done, QJsonObject& status,
                 int timeoutMs = kWaitMs);

std::string Socketpath(const std::string& configuration);

// One recorder of simulated servers: the simulator, the configuration of its first
// servers, the service manager's socket and the recorder, started until READY=1.
struct SimulatedRun {
    // With the settings recording into dataSource (no grouped commits).
    bool Start(const std::string& dataSource, const QStringList& simArguments, int servers,
               RecorderOptions options = {});

    RfidSimProcess sim;
    std::string configuration;
    std::unique_ptr<NotifySocket> notify;
    RecorderProcess recorder;
};

// How often text holds part.
std::size_t Occurrences(const std::string& text, const std::string& part);

} // namespace recordertest
