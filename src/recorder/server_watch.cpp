/*
 * Compares each report with the connection states remembered from the look before and turns the
 * differences into log lines.
 */
#include "recorder/server_watch.h"

#include "res/filled_text.h"
#include "res/strings.h"

namespace recorder {

std::vector<std::string> CServerWatch::Look(const std::vector<RecordedServerReport>& report) {
    std::vector<std::string> lines;
    std::size_t moreConnected = 0;
    std::size_t moreLost = 0;
    // States are matched by position, so a list of another length starts with all zeros: connected
    // servers get a line, unconnected ones none. A different list of the same length goes
    // unnoticed here and needs Reset.
    const bool first = connected.size() != report.size();
    if (first) {
        connected.assign(report.size(), 0);
    }
    for (std::size_t i = 0; i < report.size(); ++i) {
        const RecordedServerReport& server = report[i];
        if ((connected[i] != 0) == server.connected) {
            continue;
        }
        // Remembered before the limit is checked, so a change that is only counted is not reported
        // again. If 12 servers drop, 10 get lines and the last line gives 0 connected, 2 lost.
        connected[i] = server.connected ? 1 : 0;
        if (lines.size() >= kLinesPerLook) {
            ++(server.connected ? moreConnected : moreLost);
            continue;
        }
        const std::string name = server.host + ":" + std::to_string(server.port);
        lines.push_back(server.connected
                            ? res::Filled(res::LoadStr(res::str::RecorderServerConnected), {name})
                            : res::Filled(res::LoadStr(res::str::RecorderServerLost),
                                          {name, server.statusText}));
    }
    if (moreConnected + moreLost > 0) {
        lines.push_back(res::Filled(res::LoadStr(res::str::RecorderMoreServerChanges),
                                    {std::to_string(moreConnected), std::to_string(moreLost)}));
    }
    return lines;
}

} // namespace recorder
