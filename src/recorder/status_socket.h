// The local socket of a running veltrana-recorder: a client connects, sends the line
// "status" and receives the answer (JSON), then the recorder closes the connection. The
// socket lives in the user's runtime folder with mode 0600, and a peer of another user
// is turned away all the same. Requests are read only up to kMaxRequestBytes: a longer
// one is cut off unanswered; at most kMaxClients connections are served at once, the
// oldest one giving way to a new one.
#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace recorder {

constexpr const char* kStatusRequest = "status";

// The socket of the recorder of configurationPath: in the runtime folder, named after
// the configuration's canonical path; empty without a runtime folder.
std::string StatusSocketPath(const std::string& configurationPath);
// The lock that makes one recorder per configuration, beside the socket.
std::string RecorderLockPath(const std::string& configurationPath);

class CStatusServer {
public:
    static constexpr std::size_t kMaxRequestBytes = 256;
    static constexpr std::size_t kMaxClients = 16;

    using Answer = std::function<std::string()>;

    CStatusServer() = default;
    ~CStatusServer();
    CStatusServer(const CStatusServer&) = delete;
    CStatusServer& operator=(const CStatusServer&) = delete;

    // Listens on path (a socket file left there is replaced: the caller holds the lock of
    // its configuration); false when it cannot.
    bool Listen(const std::string& path, Answer answer);
    void Close();

private:
    struct Client {
        int fd = -1;
        std::string request;
        std::string reply;
        std::size_t sent = 0;
        QSocketNotifier* readable = nullptr;
        QSocketNotifier* writable = nullptr;
    };

    void OnAccept();
    void OnReadable(Client* client);
    void OnWritable(Client* client);
    void Drop(Client* client);

    int listenFd = -1;
    std::string socketPath;
    Answer answer;
    std::unique_ptr<QSocketNotifier> acceptNotifier;
    std::vector<std::unique_ptr<Client>> clients;
};

// Sends the status request to the socket at path and puts the answer into reply, waiting
// at most timeoutMs; false when no recorder answers there, or one of another user.
bool QueryStatus(const std::string& path, std::string& reply, int timeoutMs = 5000);

} // namespace recorder
