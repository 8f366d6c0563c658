/*
 * Reads the address for the metrics and serves them over HTTP at /metrics. ParseMetricsAddress
 * produces the host and port that Listen opens, and Where reports what was really opened. The text
 * is produced by a callback at each request, so nothing is cached here. The HTTP server owns the
 * listening socket; the listener pointer is valid only as long as that server.
 */
#include "recorder/metrics_endpoint.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QTcpServer>

#include <cerrno>
#include <cstring>

namespace recorder {

namespace {

bool ParsePort(const std::string& text, quint16& port) {
    // At most five digits keep stoi from overflowing, and the digit test rules out signs and
    // spaces. Port 0 passes, which lets the system choose a free port.
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const int value = std::stoi(text);
    if (value > 65535) {
        return false;
    }
    port = static_cast<quint16>(value);
    return true;
}

// The C library's text for the usual failures, as the other reasons of the log have it.
std::string ReasonOf(const QTcpServer& listener) {
    switch (listener.serverError()) {
    case QAbstractSocket::AddressInUseError:
        return std::strerror(EADDRINUSE);
    case QAbstractSocket::SocketAccessError:
        return std::strerror(EACCES);
    case QAbstractSocket::SocketAddressNotAvailableError:
        return std::strerror(EADDRNOTAVAIL);
    default:
        return listener.errorString().toStdString();
    }
}

} // namespace

bool ParseMetricsAddress(const std::string& text, MetricsAddress& address) {
    std::string host;
    std::string port;
    if (!text.empty() && text.front() == '[') {
        // In "[::1]:9464" close is 4, so the host is the three characters from 1, "::1", and the
        // port starts at 6.
        const auto close = text.find("]:");
        if (close == std::string::npos) {
            return false;
        }
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        // The split is at the last colon, so "::1:9464" leaves "::1" as host and is refused here.
        if (host.find(':') != std::string::npos) {
            // An IPv6 address needs its brackets.
            return false;
        }
    } else {
        port = text;
    }
    if (!ParsePort(port, address.port)) {
        return false;
    }
    if (host.empty()) {
        // Without a host, only this machine can reach the metrics; other interfaces must be asked
        // for by address.
        address.host = QHostAddress(QHostAddress::LocalHost);
        return true;
    }
    // Numeric addresses only: no name is looked up.
    return address.host.setAddress(QString::fromStdString(host));
}

CMetricsEndpoint::CMetricsEndpoint() = default;
// Destroying the server member needs the complete QHttpServer type, which this file includes.
CMetricsEndpoint::~CMetricsEndpoint() = default;

bool CMetricsEndpoint::Listen(const MetricsAddress& address, Text text, std::string& error) {
    server = std::make_unique<QHttpServer>();
    server->route("/metrics", QHttpServerRequest::Method::Get,
                  [text = std::move(text)](const QHttpServerRequest&) {
                      return QHttpServerResponse(kMetricsContentType,
                                                 QByteArray::fromStdString(text()));
                  });
    listener = new QTcpServer(server.get());
    if (!listener->listen(address.host, address.port)) {
        // The reason is read first because reset deletes the listener, a child of the server; the
        // pointer is then cleared so that Where does not use it.
        error = ReasonOf(*listener);
        server.reset();
        listener = nullptr;
        return false;
    }
    server->bind(listener);
    return true;
}

std::string CMetricsEndpoint::Where() const {
    if (!listener) {
        return {};
    }
    const QHostAddress host = listener->serverAddress();
    // The brackets keep the address apart from the port, in the form ParseMetricsAddress reads.
    // The port is the socket's own, so a requested 0 shows up as the number chosen.
    const QString name = host.protocol() == QAbstractSocket::IPv6Protocol
                             ? "[" + host.toString() + "]"
                             : host.toString();
    return (name + ":" + QString::number(listener->serverPort())).toStdString();
}

} // namespace recorder
