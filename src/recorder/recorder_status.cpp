#include "recorder/recorder_status.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "recording/recording_session.h"
#include "res/filled_text.h"
#include "res/strings.h"

namespace recorder {

namespace {

const char* StateName(CRecordingControl::DatabaseState state) {
    switch (state) {
    case CRecordingControl::DatabaseState::Storing:
        return "storing";
    case CRecordingControl::DatabaseState::Reconnecting:
        return "reconnecting";
    case CRecordingControl::DatabaseState::Retrying:
        return "retrying";
    case CRecordingControl::DatabaseState::Held:
    default:
        return "held";
    }
}

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

std::string StatusJson(CRecordingSession& session, const std::string& configurationPath) {
    const CRecordingControl& control = session.Control();
    QJsonArray servers;
    for (const RecordedServerReport& server : session.Report()) {
        servers.append(QJsonObject{{"host", Text(server.host)},
                                   {"port", server.port},
                                   {"status", Text(server.statusText)},
                                   {"connected", server.connected},
                                   {"events", static_cast<qint64>(server.events)}});
    }
    const QJsonObject status{{"configuration", Text(configurationPath)},
                             {"dataSource", Text(session.DatabaseSettings().dataSourceName)},
                             {"recording", control.IsRunning()},
                             {"database", StateName(control.State())},
                             {"journalWaiting", static_cast<qint64>(control.WaitingEvents())},
                             {"connectedServers", session.ConnectedServers()},
                             {"servers", servers}};
    return QJsonDocument(status).toJson(QJsonDocument::Compact).toStdString();
}

std::string ServiceStatusText(CRecordingSession& session) {
    return res::Filled(res::LoadStr(res::str::RecorderServiceStatus),
                       {std::to_string(session.ConnectedServers()),
                        std::to_string(session.Control().WaitingEvents())});
}

} // namespace recorder
