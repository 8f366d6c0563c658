// The figures of a running veltrana-recorder, as the metrics endpoint exposes them (the
// Prometheus text format 0.0.4) and the status query carries them (JSON). Every series is
// labelled with the configuration and the data source; nothing of a password is in them.
#pragma once

#include <QJsonObject>

#include <cstdint>
#include <string>

#include "recorder/store_latency.h"
#include "recording/recording_session.h"

namespace recorder {

// The version of the layout of the status JSON; raised when a field changes meaning.
constexpr int kStatusSchemaVersion = 2;

struct RecorderFigures {
    std::string configuration;
    std::string dataSource;
    std::string version;
    double uptimeSeconds = 0;
    // Since the program started (over every reload of the configuration).
    RecordedEventTotals events;
    long journalWaiting = 0;
    long long journalBytes = 0;
    // Events that the database refused on their own, set aside into the rejected events.
    long rejected = 0;
    RecordedServerCounts servers;
    bool databaseUp = false;
    // "storing", "reconnecting", "retrying" or "held".
    std::string databaseState;
    // The database's last error and when it came (seconds since the epoch; 0 for none).
    std::string lastError;
    long long lastErrorTime = 0;
    // Since when the database is not reached (seconds since the epoch; 0 while it is).
    long long databaseDownSince = 0;
    // Times the database was reached again after it was lost, and attempts made to.
    long reconnects = 0;
    long reconnectAttempts = 0;
    const CStoreLatency* storeLatency = nullptr;
};

// The exposition text: HELP and TYPE for every family, then its samples.
std::string PrometheusText(const RecorderFigures& figures);

// The same figures as members of the status JSON.
QJsonObject FiguresJson(const RecorderFigures& figures);

// value as a label value of the text format: backslash, double quote and line feed escaped.
std::string EscapedLabelValue(const std::string& value);

} // namespace recorder
