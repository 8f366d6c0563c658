// The answer of a running veltrana-recorder to a status query, as JSON: the
// configuration and the data source, the database state, the events waiting in the
// journal, and every server with host, port, status text and the events held since the
// start of recording.
#pragma once

#include <string>

class CRecordingSession;

namespace recorder {

std::string StatusJson(CRecordingSession& session, const std::string& configurationPath);

// The STATUS= text for the service manager: "N Server verbunden, M Ereignisse im Journal".
std::string ServiceStatusText(CRecordingSession& session);

} // namespace recorder
