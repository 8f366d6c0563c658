// The service manager's side of veltrana-recorder (sd_notify): READY=1 once recording
// runs, STATUS= with the connected servers and the journal, WATCHDOG=1 at half the
// watchdog interval when the unit sets one, STOPPING=1 at the end. Without a service
// manager (no NOTIFY_SOCKET) every call does nothing.
#pragma once

#include <QTimer>

#include <string>

namespace recorder {

class CServiceManager {
public:
    CServiceManager();

    void Ready(const std::string& status);
    // Sends status when it differs from the last one sent.
    void Status(const std::string& status);
    void Stopping();
    // The watchdog interval the unit asks for; 0 without one.
    long long WatchdogMicroseconds() const { return watchdogUs; }

private:
    void Notify(const std::string& state);

    std::string lastStatus;
    long long watchdogUs = 0;
    QTimer watchdog;
};

} // namespace recorder
