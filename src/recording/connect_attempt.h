// One attempt to reach the database again, made on a thread of its own. A server that
// has vanished from the network holds a connect up to the login timeout; meanwhile the
// window must go on serving the RFID servers and journaling their events. The attempt
// uses a connection of its own; once it has reached the database, the recording
// control connects its own connection, which then takes a moment only.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace recording {

class CConnectAttempt {
public:
    // What to connect: SQLDriverConnect with "DSN=" + the name, or SQLConnect with the
    // name, user name and password.
    struct Target {
        bool driverConnect = true;
        std::string dataSourceName;
        std::string userName;
        std::string password;
    };

    // Told, where the results are taken, the database's message of every attempt that
    // did not reach it: a log or a status can follow the reason as it changes (refused,
    // then a wrong password, ...), which the quiet attempts show nowhere else.
    using FailureObserver = std::function<void(const std::string& message)>;
    // Installs observer for every attempt; returns the one before.
    static FailureObserver SetFailureObserver(FailureObserver observer);

    CConnectAttempt();
    // Waits for an attempt that still runs.
    ~CConnectAttempt();
    CConnectAttempt(const CConnectAttempt&) = delete;
    CConnectAttempt& operator=(const CConnectAttempt&) = delete;

    // Starts an attempt; false (nothing started) while the previous one still runs.
    bool Start(Target target);
    // Waits up to timeout for the running attempt; true when none runs any more.
    bool WaitFor(std::chrono::milliseconds timeout);
    bool IsRunning() const;
    // The outcome of an attempt that has ended since the last call, once: 1 reached,
    // 0 not reached (the failure observer has its message then); -1 when none has ended
    // (or it was forgotten).
    int TakeResult();
    // The running or ended attempt counts for nothing (recording stopped meanwhile).
    void Forget();

private:
    // The thread and the outcome it hands over. Held behind a plain pointer: the standard
    // headers of threads and smart pointers declare the system's link(), which would clash
    // with the link namespace of the files that include this one.
    struct Impl;
    Impl* impl;
    bool forgotten = false;
};

} // namespace recording
