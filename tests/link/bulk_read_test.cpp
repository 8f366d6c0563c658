// CRfidServerConnection reads what waits in its socket at once, up to a bound, against
// the simulator on loopback: messages cut at every byte by the end of a read, a whole
// batch in one read, the bound that leaves the rest for the next read while the other
// connections are read, faults in the middle of a read, the buffer's acknowledgement
// after a whole buffer in one read, and the peer's close while a read is delivered. The
// test holds the event loop while the simulator writes, so that one read finds it all.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "link/buffer_acknowledge_guard.h"
#include "link/read_area.h"
#include "link/rfid_server_connection.h"
#include "link/waiting_data.h"
#include "link_test_support.h"
#include "rfid_sim_process.h"

using namespace platform;
using linktest::SpinFor;
using linktest::SpinUntil;
using linktest::Tick;
using linktest::Unread;
using linktest::WaitUnread;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kEventBytes = CRfidServerConnection::kRecordEnd;
constexpr std::uint16_t kUnknownType = 4660;

Bytes Message(std::uint16_t type, int length, std::uint8_t fill = 0) {
    Bytes m(static_cast<std::size_t>(std::max(length, 8)), fill);
    std::fill(m.begin(), m.begin() + 4, 0);
    m[4] = static_cast<std::uint8_t>(type & 0xFF);
    m[5] = static_cast<std::uint8_t>(type >> 8);
    m[6] = static_cast<std::uint8_t>(length & 0xFF);
    m[7] = static_cast<std::uint8_t>(length >> 8);
    return m;
}

// An event message whose tag id begins with tag; a month of 13 makes its time impossible.
Bytes EventMessage(std::uint16_t type, std::uint8_t tag, int length = kEventBytes,
                   std::uint8_t month = 5) {
    Bytes m = Message(type, length, 0xEE);
    const TagEvent record{1, {tag, 0, 0, 0, 0, 0, 0, 0}, 24, month, 17, 0, 12, 30, 45, 1};
    std::memcpy(m.data() + CRfidServerConnection::kHeaderSize, &record, sizeof record);
    return m;
}

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

std::string RawStep(const Bytes& bytes, std::size_t from, std::size_t to) {
    static const char kDigits[] = "0123456789abcdef";
    std::string step = "raw ";
    for (std::size_t i = from; i < to; ++i) {
        step += kDigits[bytes[i] >> 4];
        step += kDigits[bytes[i] & 0xF];
    }
    return step + "\n";
}

std::string RawStep(const Bytes& bytes) {
    return RawStep(bytes, 0, bytes.size());
}

// The sequence number the simulator put into a generated tag id.
int Sequence(const TagEvent& e) {
    return e.tagId[0] | (e.tagId[1] << 8);
}

class BulkReadTest : public ::testing::Test {
protected:
    void StartScript(const std::string& script, int servers = 1) {
        ASSERT_TRUE(sim.Start({"--servers", QString::number(servers), "--script",
                               QString::fromStdString(linktest::WriteScript(script)), "--duration",
                               "60000"}));
    }

    // A started connection to the simulator's server; a period of one tick, so that
    // Tick(1) asks a reporting connection for its buffer.
    std::unique_ptr<CRfidServerConnection> Start(int eventClass = kEventClassAll, int server = 0) {
        auto c = std::make_unique<CRfidServerConnection>(
            "127.0.0.1", sim.Port(static_cast<std::size_t>(server)), "", 1, eventClass, server + 1);
        c->Start(&window, &owner);
        return c;
    }

    // Connected and reporting; then the 769 that makes the script go on.
    void Trigger(CRfidServerConnection& c) {
        ASSERT_TRUE(SpinUntil([&] { return c.State() == CAsyncTcpSocket::StateReporting; }));
        Tick(1);
    }

    std::vector<std::uint8_t> Tags() const {
        std::vector<std::uint8_t> tags;
        for (const auto& d : window.events) {
            tags.push_back(d.event.tagId[0]);
        }
        return tags;
    }

    linktest::TestWindow window;
    RfidSimProcess sim;
    int owner = 0;
};

} // namespace

// Every way a read can end inside a message: in a header, in a record, in the bytes after
// a record and in the payload of another message. What the read completed is delivered
// at once, the rest when the next read brings it.
TEST_F(BulkReadTest, MessagesCutByTheEndOfAReadAtEveryByteAreDeliveredOnce) {
    const Bytes a = EventMessage(MSG_EVENT_DIRECT, 0x11);
    const Bytes b = EventMessage(MSG_BUFFERED, 0x22, 40);
    const Bytes u = Message(kUnknownType, 12, 0x77);
    const Bytes c3 = EventMessage(MSG_EVENT_DIRECT, 0x33);
    const Bytes stream = Joined({a, b, u, c3});
    // The messages in the stream: where each begins, its length, and whether it carries
    // an event, which is delivered once its record is complete.
    struct Part {
        std::size_t start;
        std::size_t length;
        bool event;
    };
    const Part parts[] = {{0, a.size(), true},
                          {a.size(), b.size(), true},
                          {a.size() + b.size(), u.size(), false},
                          {a.size() + b.size() + u.size(), c3.size(), true}};
    // Each cut: the stream up to it, then, on the client's 769, the rest and the end of
    // the buffer, and the 770 exchange that lets the next period ask again.
    std::string script = "expect 802\nack\n";
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        script += RawStep(stream, 0, cut) + "expect 769\n" + RawStep(stream, cut, stream.size()) +
                  "end\nexpect 770\nbufend\n";
    }
    StartScript(script + "wait 60000\n");
    auto c = Start();
    const std::uint64_t roundBytes = stream.size() + 16;
    std::uint64_t before = 8;
    std::size_t eventsBefore = 0;
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        ASSERT_TRUE(SpinUntil([&] { return c->BytesReceived() == before + cut; })) << cut;
        std::size_t complete = 0;
        int held = 0;
        for (const Part& part : parts) {
            const int limit = part.event ? kEventBytes : CRfidServerConnection::kHeaderSize;
            if (part.event && cut >= part.start + kEventBytes) {
                ++complete;
            }
            if (cut >= part.start && cut < part.start + part.length) {
                // Header and record are held; what follows them is skipped.
                const int into = static_cast<int>(cut - part.start);
                held = into < limit ? into : 0;
            }
        }
        EXPECT_EQ(window.events.size(), eventsBefore + complete) << "cut after byte " << cut;
        EXPECT_EQ(c->RxCount(), held) << "cut after byte " << cut;
        Tick(1);
        // The 770 exchange is done; the stream up to the next cut may follow at once.
        ASSERT_TRUE(SpinUntil([&] {
            return c->BytesReceived() >= before + roundBytes && !c->AwaitsBufferAnswer();
        })) << cut;
        before += roundBytes;
        eventsBefore += 3;
    }
    ASSERT_EQ(window.events.size(), eventsBefore);
    const std::uint8_t order[] = {0x11, 0x22, 0x33};
    const std::vector<std::uint8_t> tags = Tags();
    for (std::size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(tags[i], order[i % 3]) << "event " << i;
    }
    EXPECT_EQ(c->DirectCount(), 2 * static_cast<int>(stream.size() - 1));
    EXPECT_EQ(c->BufferedCount(), static_cast<int>(stream.size() - 1));
    EXPECT_EQ(c->InvalidCount(), 0);
    EXPECT_EQ(c->RxCount(), 0);
}

TEST_F(BulkReadTest, AThousandEventsWaitingAreReadWithOneNotificationInTheirOrder) {
    constexpr int kEvents = 1000;
    StartScript("expect 802\nack\nexpect 769\nevents " + std::to_string(kEvents) +
                "\nwait 60000\n");
    auto c = Start();
    Trigger(*c);
    ASSERT_TRUE(WaitUnread(*c, kEvents * kEventBytes));
    const int notifiesBefore = window.notifyCount;
    ASSERT_TRUE(SpinUntil([&] { return window.events.size() == kEvents; }));
    SpinFor(20);
    EXPECT_EQ(window.notifyCount - notifiesBefore, 1) << "one read took them all";
    for (int i = 0; i < kEvents; ++i) {
        ASSERT_EQ(Sequence(window.events[static_cast<std::size_t>(i)].event), i + 1);
    }
    EXPECT_EQ(c->DirectCount(), kEvents);
    EXPECT_EQ(c->RxCount(), 0);
}

// Two servers have more waiting than one read takes. Each read stops at the bound and
// leaves the rest in the socket; the other connection is read before the second read of
// the first, whether the notifications or the read of what waits (before the journal's
// share of a tick, at a stop) do the reading.
TEST_F(BulkReadTest, AReadStopsAtItsBoundAndTheOtherConnectionIsReadBeforeTheRest) {
    constexpr int kPerRead = rfidlink::kReadBound / kEventBytes;
    constexpr int kEvents = kPerRead + 300;
    constexpr int kWaiting = kEvents * kEventBytes;
    const struct {
        const char* reader;
        bool notifications;
    } cases[] = {{"notifications", true}, {"ReadWaitingData", false}};
    for (const auto& k : cases) {
        RfidSimProcess servers;
        ASSERT_TRUE(servers.Start({"--servers", "2", "--script",
                                   QString::fromStdString(linktest::WriteScript(
                                       "expect 802\nack\nexpect 769\nevents " +
                                       std::to_string(kEvents) + "\nwait 60000\n")),
                                   "--duration", "60000"}));
        window.events.clear();
        CRfidServerConnection first("127.0.0.1", servers.Port(0), "", 1, kEventClassAll, 1);
        CRfidServerConnection second("127.0.0.1", servers.Port(1), "", 1, kEventClassAll, 2);
        first.Start(&window, &owner);
        second.Start(&window, &owner);
        ASSERT_TRUE(SpinUntil([&] { return first.IsOnline() && second.IsOnline(); }));
        Tick(1);
        ASSERT_TRUE(WaitUnread(first, kWaiting)) << k.reader;
        ASSERT_TRUE(WaitUnread(second, kWaiting)) << k.reader;
        // At the last event of a connection's first read, the rest still waits unread.
        int unreadAtFirstReadsEnd[2] = {-1, -1};
        int delivered[2] = {0, 0};
        window.onTagEvent = [&](const TagEvent&) {
            const int id = window.events.back().deviceId - 1;
            if (++delivered[id] == kPerRead) {
                unreadAtFirstReadsEnd[id] = Unread(id == 0 ? first : second);
            }
        };
        if (k.notifications) {
            ASSERT_TRUE(SpinUntil([&] { return window.events.size() == 2 * kEvents; })) << k.reader;
        } else {
            EXPECT_TRUE(rfidlink::ReadWaitingData(std::chrono::steady_clock::now() +
                                                  std::chrono::seconds(10)));
            ASSERT_EQ(window.events.size(), 2u * kEvents) << k.reader;
        }
        window.onTagEvent = nullptr;
        // Where in the order of all deliveries each connection's first read ends and its
        // second begins.
        std::size_t firstReadEnd[2] = {};
        std::size_t secondReadStart[2] = {};
        int seen[2] = {0, 0};
        for (std::size_t i = 0; i < window.events.size(); ++i) {
            const auto& d = window.events[i];
            const int id = d.deviceId - 1;
            ASSERT_EQ(Sequence(d.event), ++seen[id]) << k.reader << ", in order";
            if (seen[id] == kPerRead) {
                firstReadEnd[id] = i;
            } else if (seen[id] == kPerRead + 1) {
                secondReadStart[id] = i;
            }
        }
        for (int id = 0; id < 2; ++id) {
            EXPECT_EQ(unreadAtFirstReadsEnd[id], kWaiting - rfidlink::kReadBound) << k.reader;
            EXPECT_GT(secondReadStart[id], firstReadEnd[1 - id])
                << k.reader << ": connection " << id + 1 << " read again before the other";
        }
        EXPECT_EQ(Unread(first) + Unread(second), 0) << k.reader;
        EXPECT_EQ(first.RxCount() + second.RxCount(), 0) << k.reader;
    }
}

// A message that is not a valid event between two events, all in one read: handled as
// when each message came in a read of its own. Where it ends the connection, what
// follows it in the read is not delivered.
TEST_F(BulkReadTest, AFaultInTheMiddleOfAReadIsHandledAsInAReadOfItsOwn) {
    const Bytes prompt = {'P', 'A', 'S', 'S', 'W', 'D', '?', '\0'};
    const struct {
        const char* name;
        Bytes middle;
        std::vector<std::uint8_t> tags;
        int state;
        int invalid;
        int countdown;
    } cases[] = {
        {"impossible time",
         EventMessage(MSG_EVENT_DIRECT, 0x99, kEventBytes, 13),
         {0x11, 0x33},
         CAsyncTcpSocket::StateReporting,
         1,
         -1},
        {"unknown type",
         Message(kUnknownType, 300, 0x55),
         {0x11, 0x33},
         CAsyncTcpSocket::StateReporting,
         0,
         -1},
        {"length below the header",
         Message(kUnknownType, 4),
         {0x11, 0x33},
         CAsyncTcpSocket::StateReporting,
         0,
         -1},
        {"short event",
         Message(MSG_EVENT_DIRECT, 20, 0x11),
         {0x11, 0x33},
         CAsyncTcpSocket::StateReporting,
         0,
         -1},
        {"end of the buffer",
         Message(MSG_BUFFERED, 8),
         {0x11, 0x33},
         CAsyncTcpSocket::StateReporting,
         0,
         -1},
        {"password prompt", prompt, {0x11}, CAsyncTcpSocket::StateFailed, 0, 0},
        {"error reply 65282",
         Message(MSG_ERROR_FF02, 8),
         {0x11},
         CAsyncTcpSocket::StateWaiting,
         0,
         50},
    };
    for (const auto& k : cases) {
        RfidSimProcess server;
        const Bytes read = Joined(
            {EventMessage(MSG_EVENT_DIRECT, 0x11), k.middle, EventMessage(MSG_EVENT_DIRECT, 0x33)});
        ASSERT_TRUE(
            server.Start({"--script",
                          QString::fromStdString(linktest::WriteScript(
                              "expect 802\nack\nexpect 769\n" + RawStep(read) + "wait 60000\n")),
                          "--duration", "60000"}));
        window.events.clear();
        CRfidServerConnection c("127.0.0.1", server.Port(), "", 1, kEventClassAll, 1);
        c.Start(&window, &owner);
        ASSERT_TRUE(SpinUntil([&] { return c.IsOnline(); })) << k.name;
        Tick(1);
        ASSERT_TRUE(WaitUnread(c, static_cast<int>(read.size()))) << k.name;
        ASSERT_TRUE(SpinUntil([&] {
            return window.events.size() == k.tags.size() && c.State() == k.state &&
                   c.InvalidCount() == k.invalid;
        })) << k.name;
        SpinFor(20);
        EXPECT_EQ(Tags(), k.tags) << k.name;
        EXPECT_EQ(c.State(), k.state) << k.name;
        if (k.state == CAsyncTcpSocket::StateReporting) {
            EXPECT_EQ(c.RxCount(), 0) << k.name << ": nothing left over";
        }
        if (k.countdown >= 0) {
            EXPECT_EQ(c.TickCountdown(), k.countdown) << k.name;
        }
        EXPECT_EQ(c.PasswordRequested(), k.middle == prompt ? 1 : 0) << k.name;
        if (k.middle == Message(MSG_BUFFERED, 8)) {
            EXPECT_TRUE(SpinUntil([&] { return server.Count("RECV 1 1 770 8") == 1; }));
        }
    }
}

// A whole class-1 buffer in one read: the guard is asked once all of its events have been
// delivered, and the 770 goes out only when it says yes.
TEST_F(BulkReadTest, ABufferReadAtOnceIsAcknowledgedOnlyAfterItsEventsWhenTheGuardAgrees) {
    const Bytes buffer = Joined({EventMessage(MSG_BUFFERED, 0x11), EventMessage(MSG_BUFFERED, 0x22),
                                 EventMessage(MSG_BUFFERED, 0x33), Message(MSG_BUFFERED, 8)});
    for (const bool agrees : {true, false}) {
        RfidSimProcess server;
        ASSERT_TRUE(server.Start(
            {"--script",
             QString::fromStdString(linktest::WriteScript("expect 769\n" + RawStep(buffer) +
                                                          "expect 770\nbufend\nwait 60000\n")),
             "--duration", "60000"}));
        window.events.clear();
        CRfidServerConnection c("127.0.0.1", server.Port(), "", 30, kEventClassBuffered, 1);
        std::vector<std::size_t> deliveredWhenAsked;
        const auto previous =
            rfidlink::SetBufferAcknowledgeGuard([&](const CRfidServerConnection& asking) {
                EXPECT_EQ(&asking, &c);
                deliveredWhenAsked.push_back(window.events.size());
                return agrees;
            });
        c.Start(&window, &owner);
        ASSERT_TRUE(SpinUntil([&] { return c.State() == CAsyncTcpSocket::StateWaiting; }))
            << agrees;
        SpinFor(50);
        rfidlink::SetBufferAcknowledgeGuard(previous);
        EXPECT_EQ(deliveredWhenAsked, std::vector<std::size_t>{3}) << agrees;
        EXPECT_EQ(Tags(), (std::vector<std::uint8_t>{0x11, 0x22, 0x33})) << agrees;
        EXPECT_EQ(c.BufferedCount(), 3) << agrees;
        EXPECT_EQ(server.Count("RECV 1 1 770"), agrees ? 1 : 0) << agrees;
        EXPECT_EQ(c.TickCountdown(), 30) << agrees;
        // On the next connection the cumulative counts go on.
        c.Disconnect(CAsyncTcpSocket::StateClosed, 0);
    }
}

// The server sent its last events and closed; its close is reported while the first of
// them is being delivered (the receiver runs a message loop). The rest of the read is
// delivered all the same, and then the connection ends as after any close by the peer.
TEST_F(BulkReadTest, ThePeersCloseDuringADeliveryComesAfterTheRestOfTheRead) {
    StartScript("expect 802\nack\nexpect 769\nevents 5\nclose\n");
    auto c = Start();
    Trigger(*c);
    for (int i = 0; i < 300 && sim.Count("CLOSE 1 1 sim") == 0; ++i) {
        sim.Process().waitForReadyRead(10);
    }
    ASSERT_EQ(sim.Count("CLOSE 1 1 sim"), 1);
    bool closeNoticed = false;
    window.onTagEvent = [&](const TagEvent&) {
        if (window.events.size() == 1) {
            const int before = window.notifyCount;
            closeNoticed = SpinUntil([&] { return window.notifyCount > before; }, 3000);
        }
    };
    ASSERT_TRUE(SpinUntil([&] { return c->State() == CAsyncTcpSocket::StateWaiting; }));
    EXPECT_TRUE(closeNoticed) << "the close was reported during the first delivery";
    ASSERT_EQ(window.events.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Sequence(window.events[static_cast<std::size_t>(i)].event), i + 1);
    }
    EXPECT_EQ(c->DirectCount(), 5);
    EXPECT_EQ(c->TickCountdown(), 50);
    EXPECT_EQ(c->SocketHandle(), INVALID_SOCKET);
    EXPECT_EQ(c->LastError(), 0);
}
