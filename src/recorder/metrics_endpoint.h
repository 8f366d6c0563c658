// The optional metrics endpoint of veltrana-recorder: GET /metrics answers with the
// Prometheus text format 0.0.4, served by Qt's HTTP server on one address and port
// (127.0.0.1 unless another address is named). Any other path is not found.
#pragma once

#include <QHostAddress>

#include <functional>
#include <memory>
#include <string>

class QHttpServer;
class QTcpServer;

namespace recorder {

// The content type of the text format.
constexpr const char* kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

struct MetricsAddress {
    QHostAddress host;
    quint16 port = 0;
};

// "ADDRESS:PORT", "[IPv6]:PORT", ":PORT" or "PORT" (the last two on 127.0.0.1), with a
// numeric address; port 0 takes a free one (the log names it). false for anything else.
bool ParseMetricsAddress(const std::string& text, MetricsAddress& address);

class CMetricsEndpoint {
public:
    using Text = std::function<std::string()>;

    CMetricsEndpoint();
    ~CMetricsEndpoint();
    CMetricsEndpoint(const CMetricsEndpoint&) = delete;
    CMetricsEndpoint& operator=(const CMetricsEndpoint&) = delete;

    // Listens on address; false with the system's reason in error when it cannot.
    bool Listen(const MetricsAddress& address, Text text, std::string& error);
    // "127.0.0.1:9464", "[::1]:9464": where it listens.
    std::string Where() const;

private:
    std::unique_ptr<QHttpServer> server;
    QTcpServer* listener = nullptr;
};

} // namespace recorder
