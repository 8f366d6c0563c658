// One running program per user: the first start holds a lock in the user's runtime
// folder ($XDG_RUNTIME_DIR, else Qt's private fallback) and listens on a local socket
// there; a later start hands its command line to it and ends. So opening a configuration
// from the file manager goes to the running program instead of starting a second
// recorder on the same servers.
#pragma once

#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QLocalServer;

// What a later start asked for: the record switch and the file (an absolute path, or
// empty).
struct SecondStart {
    bool recordSwitch = false;
    std::string fileName;
};

class CSingleInstance {
public:
    CSingleInstance();
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // True when this process is the one running program: it took the lock (a lock left
    // by a program that died is taken over), or there is no runtime folder.
    bool Claim();
    // Hands request to the running program; true once it confirmed receipt within
    // timeoutMs.
    bool HandOver(const SecondStart& request, int timeoutMs);
    // Listens for later starts (after Claim); each request goes to handler from the
    // event loop. False when the socket cannot be made.
    bool Listen(std::function<void(const SecondStart&)> handler);

    // A connection whose request is not complete this long after it was made is dropped:
    // a stalled client holds no socket of the running program for ever.
    static constexpr int kRequestTimeoutMs = 5000;
    // For the connections made from now on.
    void SetRequestTimeout(int milliseconds) { requestTimeoutMs = milliseconds; }

    // The socket's path (empty without a runtime folder).
    const QString& SocketPath() const { return socketPath; }

private:
    void OnConnection();

    QString socketPath;
    std::unique_ptr<QLockFile> lock;
    std::unique_ptr<QLocalServer> server;
    std::function<void(const SecondStart&)> handler;
    int requestTimeoutMs = kRequestTimeoutMs;
};
