// The running program's socket for later starts: a request that is too long, cut short,
// of another program or never finished is dropped without reaching the handler, and the
// next real hand-over is still answered.
#include <QDataStream>
#include <QLocalSocket>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/single_instance.h"
#include "event_loop_wait.h"

namespace {

constexpr quint32 kOurMagic = 0x565A5231;

QByteArray Request(quint32 magic, quint32 claimedNameBytes, const QByteArray& tail) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << magic << true << claimedNameBytes;
    return bytes + tail;
}

TEST(SingleInstanceSocket, MalformedRequestsAreDroppedAndTheNextOneIsAnswered) {
    CSingleInstance running;
    ASSERT_TRUE(running.Claim());
    std::vector<SecondStart> handled;
    ASSERT_TRUE(running.Listen([&](const SecondStart& request) { handled.push_back(request); }));

    struct Case {
        const char* what;
        QByteArray bytes;
        bool serverCloses; // else the sender gives up and closes
    };
    const Case cases[] = {
        // A name of 256 MiB announced, and more bytes sent than any request has.
        {"oversized", Request(kOurMagic, 256u << 20, QByteArray(80 * 1024, 'a')), true},
        {"wrong magic", Request(0x12345678, 2, QByteArray("\0x", 2)), true},
        {"truncated", Request(kOurMagic, 20, QByteArray("\0/\0t", 4)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLocalSocket socket;
        socket.connectToServer(running.SocketPath());
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(c.bytes);
        if (c.serverCloses) {
            EXPECT_TRUE(eventloop::SpinUntil([&] {
                return socket.state() == QLocalSocket::UnconnectedState;
            })) << "the program cuts the request off";
            EXPECT_EQ(socket.bytesAvailable(), 0) << "and does not confirm it";
        } else {
            eventloop::SpinUntil([&] { return socket.bytesToWrite() == 0; });
            socket.disconnectFromServer();
        }

        // A later start still gets its answer; it waits in a thread of its own, while the
        // running program's event loop turns here.
        auto handedOver = std::async(std::launch::async, [] {
            CSingleInstance later;
            return later.HandOver({true, "/halle.ini"}, 5000);
        });
        eventloop::SpinUntil([&] {
            return handedOver.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
        EXPECT_TRUE(handedOver.get());
        // Only this one: the requests before it reached no handler.
        ASSERT_TRUE(eventloop::SpinUntil([&] { return !handled.empty(); }));
        ASSERT_EQ(handled.size(), 1u);
        EXPECT_TRUE(handled[0].recordSwitch);
        EXPECT_EQ(handled[0].fileName, "/halle.ini");
        handled.clear();
    }
}

// Clients that connect and then send nothing more, or only part of a request, are cut off
// after the bound; a real hand-over made meanwhile is answered at once.
TEST(SingleInstanceSocket, AStalledRequestIsDroppedAfterTheBoundAndOthersAreAnswered) {
    constexpr int kShortBoundMs = 600;
    CSingleInstance running;
    ASSERT_TRUE(running.Claim());
    running.SetRequestTimeout(kShortBoundMs);
    std::vector<SecondStart> handled;
    ASSERT_TRUE(running.Listen([&](const SecondStart& request) { handled.push_back(request); }));

    const QByteArray stalledBytes[] = {QByteArray(), Request(kOurMagic, 20, QByteArray("\0/", 2))};
    std::vector<std::unique_ptr<QLocalSocket>> stalled;
    for (const QByteArray& bytes : stalledBytes) {
        stalled.push_back(std::make_unique<QLocalSocket>());
        stalled.back()->connectToServer(running.SocketPath());
        ASSERT_TRUE(stalled.back()->waitForConnected(2000));
        stalled.back()->write(bytes);
        eventloop::SpinUntil([&] { return stalled.back()->bytesToWrite() == 0; });
    }

    auto handedOver = std::async(std::launch::async, [] {
        CSingleInstance later;
        return later.HandOver({false, "/tor.ini"}, 5000);
    });
    eventloop::SpinUntil(
        [&] { return handedOver.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_TRUE(handedOver.get());
    ASSERT_TRUE(eventloop::SpinUntil([&] { return !handled.empty(); }));
    for (const auto& socket : stalled) {
        EXPECT_EQ(socket->state(), QLocalSocket::ConnectedState) << "open while it was answered";
    }

    for (const auto& socket : stalled) {
        EXPECT_TRUE(eventloop::SpinUntil(
            [&] { return socket->state() == QLocalSocket::UnconnectedState; }, kShortBoundMs * 3))
            << "the program cuts the stalled client off";
        EXPECT_EQ(socket->bytesAvailable(), 0);
    }
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].fileName, "/tor.ini");
}

} // namespace
