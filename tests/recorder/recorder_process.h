// veltrana-recorder as a real child process for the tests: started without any display,
// with this test program's temporary HOME, settings and ODBC ini files, a runtime folder
// of its own and, when asked, a service manager's notify socket; its standard error goes
// to a file (which can be announced as the system journal).
#pragma once

#include <QProcess>
#include <QStringList>

#include <string>
#include <utility>
#include <vector>

namespace recordertest {

// A bound AF_UNIX datagram socket standing in for the service manager's NOTIFY_SOCKET.
class NotifySocket {
public:
    explicit NotifySocket(const std::string& path);
    ~NotifySocket();
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    bool IsBound() const { return fd >= 0; }
    const std::string& Path() const { return path; }
    // Reads what arrived; waits at most timeoutMs for the first datagram.
    void Receive(int timeoutMs);
    // Every assignment received so far ("READY=1", "STATUS=..."), in order.
    const std::vector<std::string>& Assignments() const { return assignments; }
    bool Has(const std::string& assignment) const;
    // The value of the last assignment of name ("STATUS"); empty when none came.
    std::string Last(const std::string& name) const;
    // Receives until an assignment that starts with prefix has come (count times), at
    // most timeoutMs.
    bool WaitFor(const std::string& prefix, int timeoutMs, int count = 1);

private:
    std::string path;
    int fd = -1;
    std::vector<std::string> assignments;
};

struct RecorderOptions {
    std::string notifySocket;
    // Sets JOURNAL_STREAM to the device and inode of the standard error file.
    bool journalStream = false;
    // WATCHDOG_USEC, as a unit with WatchdogSec= sets it; 0 for none.
    long watchdogUsec = 0;
    // VELTRANA_KILL_AT: the kill point where the recorder kills itself ("committed:4").
    std::string killAt{};
    // A program that runs the recorder ("prlimit", "--nofile=320:320", "--"); none when empty.
    QStringList wrapper{};
    // Arguments before the configuration's path ("--metrics", "127.0.0.1:0").
    QStringList leadingArguments{};
    // Further variables, set over those of the test program (an empty value removes one).
    std::vector<std::pair<std::string, std::string>> environment{};
};

class RecorderProcess {
public:
    ~RecorderProcess();

    bool Start(const QStringList& arguments, const RecorderOptions& options = {});
    // Starts the recorder of configuration with notify as its service manager's socket and
    // waits until it says READY=1.
    bool StartReady(const std::string& configuration, NotifySocket& notify,
                    RecorderOptions options = {});
    // SIGTERM, then the end; true when it exited by itself with code 0.
    bool Terminate();
    bool WaitForEnd(int timeoutMs);
    void Signal(int sig);
    // After the end: exited by itself (no signal killed it), and with which code.
    bool Exited() const;
    int ExitCode() const { return process.exitCode(); }
    long long Pid() const { return process.processId(); }
    std::string Errors() const;

private:
    QProcess process;
    std::string errorFile;
    bool wrapped = false;
};

// The user's runtime folder that every recorder of the test program shares.
const std::string& RuntimeFolder();

// Runs veltrana-recorder with arguments to its end (at most timeoutMs) and gives its exit
// code (-1 when it did not end), standard output and standard error.
int RunRecorder(const QStringList& arguments, std::string& out, std::string& err,
                int timeoutMs = 10000);

// The same for the desktop program, started without any display.
int RunWithoutDisplay(const std::string& program, const QStringList& arguments, std::string& err);

} // namespace recordertest
