// The answer of a running veltrana-recorder to a status query, as JSON: the
// configuration and the data source, the database state, the events waiting in the
// journal, every server with host, port, status text and the events held since the
// start of recording, and the figures that the metrics endpoint exposes.
#pragma once

#include <ctime>
#include <string>

class CRecordingSession;

namespace recorder {

class CDatabaseWatch;
struct RecorderFigures;

std::string StatusJson(CRecordingSession& session, const RecorderFigures& figures);

// The STATUS= text for the service manager, led by the database's state: "Bereit – 2
// Server verbunden, 0 Ereignisse im Journal", "Datenbank nicht erreichbar seit 12:03 –
// 4.210 Ereignisse im Journal, 2 Server verbunden".
std::string ServiceStatusText(CRecordingSession& session, const CDatabaseWatch& database,
                              std::time_t now);

} // namespace recorder
