// The recorders: status texts, start and stop, the recorder list and FindRecorder.
#include <gtest/gtest.h>

#include <memory>

#include "link/rfid_server_recorder.h"
#include "link/socket_error_text.h"
#include "link_test_support.h"
#include "platform/winsock_errors.h"
#include "rfid_sim_process.h"

using namespace platform;
using linktest::SpinFor;
using linktest::SpinUntil;
using linktest::Tick;

namespace {

// The port is narrowed to 16 bits, so values above 65535 would wrap. disabled keeps the value
// RfidServer gives it; a test that wants a disabled recorder sets it before building one.
RfidServer Server(const std::string& host, int port, int eventClass = kEventClassDirect,
                  const std::string& password = "", int interval = 30) {
    RfidServer s;
    s.host = host;
    s.port = static_cast<std::uint16_t>(port);
    s.eventClass = eventClass;
    s.password = password;
    s.interval = interval;
    return s;
}

} // namespace

TEST(RfidServerRecorder, StatusTextFollowsTheFirstRuleThatApplies) {
    // Rows that meet several conditions pin the order of the rules: disabled wins even in state 6,
    // state 3 wins over error 10061, and buffered events already seen win over that same error in
    // state 5. Error 10060 is the exception among the codes: with nothing seen yet it still reads
    // as connecting, just like no error at all.
    const struct {
        int disabled;
        const char* password;
        int state;
        int passwordRequested;
        int bufferedSeen;
        int lastError;
        const char* text;
    } cases[] = {
        {1, "", 6, 0, 0, 0, "deaktiviert"},
        {0, "", 2, 1, 1, 10061, "Verbindung getrennt"},
        {0, "", 3, 0, 1, 10061, "Namensauflösung..."},
        {0, "", 1, 1, 1, 0, "Passwort erforderlich"},
        {0, "pw", 1, 1, 1, 0, "falsches Passwort"},
        {0, "", 6, 0, 1, 10061, "4 gepufferte Ereignisse, 5 direkt gemeldete, 1 ungültig"},
        {0, "", 5, 0, 1, 10061, "offline, 4 Ereignisse bisher, 1 ungültig"},
        {0, "", 0, 0, 1, 0, "offline, 4 Ereignisse bisher, 1 ungültig"},
        {0, "", 0, 0, 0, 10061, "[10061] Verbindung abgewiesen"},
        {0, "", 1, 0, 0, 10022, "[10022] ungültiger Parameter"},
        {0, "", 4, 0, 0, 10054, "[10054] ???"},
        {0, "", 0, 0, 0, 10060, "Verbindungsaufbau..."},
        {0, "", 4, 0, 0, 0, "Verbindungsaufbau..."},
        {0, "", 5, 0, 0, 0, "Verbindungsaufbau..."},
    };
    for (const auto& k : cases) {
        RfidServer s = Server("127.0.0.1", 2683, kEventClassAll, k.password);
        // Has to be set before the recorder is built, because the constructor copies the settings.
        // The rest of the row goes in through c, so the texts are checked without starting a
        // connection.
        s.disabled = k.disabled;
        CRfidServerRecorder r(s, 1);
        ConnectionStatus c;
        c.state = k.state;
        c.passwordRequested = k.passwordRequested;
        c.bufferedSeen = k.bufferedSeen;
        c.lastError = k.lastError;
        // Three different counts show which one lands where: state 6 prints 4, 5 and 1, while the
        // offline text prints 4 and 1 and leaves out the 5 direct events.
        c.bufferedCount = 4;
        c.directCount = 5;
        c.invalidCount = 1;
        EXPECT_EQ(r.StatusText(c), k.text) << "state " << k.state << ", error " << k.lastError;
    }
}

TEST(RfidServerRecorder, SocketErrorTextNamesCodeAndMeaning) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {10022, "[10022] ungültiger Parameter"},
        {10049, "[10049] Kann die gewünschte Adresse nicht zuweisen"},
        {10053, "[10053] Verbindung abgebrochen"},
        {10060, "[10060] Zeitüberschreitung beim Verbindungsaufbau"},
        {10061, "[10061] Verbindung abgewiesen"},
        {11001, "[11001] Unbekannter Hostname"},
        {10038, "[10038] ???"},
        {0, "[0] ???"},
    };
    std::string text;
    for (const auto& k : cases) {
        FormatSocketError(k.code, text);
        EXPECT_EQ(text, k.text);
    }
}

TEST(RfidServerRecorder, ConnectionIsMadeFromTheCopiedSettings) {
    RfidServer s = Server("rfid1", 4000, kEventClassBuffered, "geheim", 30);
    CRfidServerRecorder r(s, 42);
    s.host = "elsewhere"; // later edits do not reach the running recorder
    s.disabled = 1;
    EXPECT_EQ(r.configuration.host, "rfid1");
    EXPECT_EQ(r.configuration.disabled, 0);
    EXPECT_EQ(r.connection.Host(), "rfid1");
    EXPECT_EQ(r.connection.Port(), 4000);
    EXPECT_EQ(r.connection.Password(), "geheim");
    // The interval of 30 becomes 300 ticks, ten for each unit.
    EXPECT_EQ(r.connection.ReloadTicks(), 300);
    EXPECT_EQ(r.connection.EventClass(), kEventClassBuffered);
    EXPECT_EQ(r.connection.DeviceId(), 42);
    EXPECT_EQ(r.connection.NoDelay(), 1);
    EXPECT_EQ(r.connection.State(), CAsyncTcpSocket::StateClosed);
}

// The recorders are locals of the test bodies, so they are destroyed before the window and the
// simulator held here, and none outlives the window it was started with.
class RecorderRunTest : public ::testing::Test {
protected:
    // Starts r and waits until its status text is text.
    bool ShowsAfterStart(CRfidServerRecorder& r, const std::string& text) {
        r.Start(&window);
        // The text is fetched anew on each check, so passing states such as connecting don't fail
        // the wait. The recorder is left running, and the caller can go on to inspect or stop it.
        return SpinUntil([&] { return r.GetStatusText() == text; });
    }

    linktest::TestWindow window;
    RfidSimProcess sim;
};

TEST_F(RecorderRunTest, DisabledServerShowsDeactivatedAndNeverConnects) {
    ASSERT_TRUE(sim.Start({"--duration", "60000"}));
    RfidServer s = Server("127.0.0.1", sim.Port());
    s.disabled = 1;
    CRfidServerRecorder r(s, 1);
    r.Start(&window);
    // The simulator is listening, so an attempt to connect could succeed. The ticks and the spin
    // give one time to show up before the count of zero ACCEPT lines means anything.
    Tick(100);
    SpinFor(50);
    EXPECT_EQ(r.connection.State(), CAsyncTcpSocket::StateClosed);
    EXPECT_EQ(r.GetStatusText(), "deaktiviert");
    EXPECT_EQ(sim.Count("ACCEPT"), 0);
    r.Stop();
    EXPECT_TRUE(window.statusPosts.empty()) << "a connection never started posts nothing";
}

TEST_F(RecorderRunTest, RunningRecordersShowTheirStatus) {
    ASSERT_TRUE(sim.Start({"--servers", "2", "--direct", "3", "--invalid-every", "3", "--buffered",
                           "3", "--refused", "1", "--duration", "60000"}));
    // Declared before the loop so that it outlives the recorders, each of which is destroyed at
    // the end of its round.
    linktest::TableResolver resolver;
    // Of three events sent the third is invalid, which leaves 2 valid and 1 invalid. The direct
    // server shows this as 0 buffered, 2 direct and 1 invalid, the buffered one as 2 so far and 1
    // invalid.
    const struct {
        RfidServer server;
        const char* text;
    } cases[] = {
        {Server("127.0.0.1", sim.Port(0), kEventClassDirect),
         "0 gepufferte Ereignisse, 2 direkt gemeldete, 1 ungültig"},
        {Server("127.0.0.1", sim.Port(1), kEventClassBuffered, "", 60),
         "offline, 2 Ereignisse bisher, 1 ungültig"},
        {Server("127.0.0.1", sim.RefusedPorts()[0]), "[10061] Verbindung abgewiesen"},
        {Server("nosuchhost", 2683), "[11001] Unbekannter Hostname"},
        {Server("300.1.1.1", 2683), "[10022] ungültiger Parameter"},
    };
    for (const auto& k : cases) {
        CRfidServerRecorder r(k.server, 1);
        EXPECT_TRUE(ShowsAfterStart(r, k.text))
            << k.server.host << ":" << k.server.port << " shows " << r.GetStatusText();
    }
}

TEST_F(RecorderRunTest, PasswordPromptShowsWhetherOneWasConfigured) {
    ASSERT_TRUE(sim.Start({"--password", "geheim", "--duration", "60000"}));
    // The server refuses both recorders alike; the texts differ only because this one has an empty
    // password and the next has a wrong one.
    CRfidServerRecorder without(Server("127.0.0.1", sim.Port()), 1);
    EXPECT_TRUE(ShowsAfterStart(without, "Passwort erforderlich"));
    CRfidServerRecorder wrong(Server("127.0.0.1", sim.Port(), kEventClassDirect, "falsch"), 1);
    EXPECT_TRUE(ShowsAfterStart(wrong, "falsches Passwort"));
}

TEST_F(RecorderRunTest, StatusPostsCarryTheRecorderAndStopEndsTheConnection) {
    ASSERT_TRUE(sim.Start({"--direct", "1", "--duration", "60000"}));
    CRfidServerRecorder r(Server("127.0.0.1", sim.Port()), 1);
    ASSERT_TRUE(ShowsAfterStart(r, "0 gepufferte Ereignisse, 1 direkt gemeldete, 0 ungültig"));
    ASSERT_FALSE(window.statusPosts.empty());
    for (LPARAM p : window.statusPosts) {
        // The parameter is cast back to the base class pointer, and &r is converted to that type
        // for the comparison. Casting straight to the derived class would rely on both having the
        // same address.
        EXPECT_EQ(reinterpret_cast<CDeviceRecorder*>(p), &r);
    }
    // Taken before Stop, so that the one further post that Stop causes can be told from the
    // earlier ones.
    const std::size_t posts = window.statusPosts.size();
    r.Stop();
    // Checked before any spinning: the text changes within Stop itself, while the post is waited
    // for afterwards.
    EXPECT_EQ(r.GetStatusText(), "Verbindung getrennt");
    ASSERT_TRUE(SpinUntil([&] { return window.statusPosts.size() == posts + 1; }));
    // Time for a reconnect to happen if Stop had left one pending; the ACCEPT count must stay at
    // the single connection made before.
    Tick(100);
    SpinFor(50);
    EXPECT_EQ(r.connection.State(), CAsyncTcpSocket::StateClosed);
    EXPECT_EQ(sim.Count("ACCEPT"), 1);
}

TEST(RecorderList, HoldsTheRecordersNewestFirst) {
    auto a = std::make_unique<CRfidServerRecorder>(Server("a", 1), 1);
    auto b = std::make_unique<CRfidServerRecorder>(Server("b", 2), 2);
    auto c = std::make_unique<CRfidServerRecorder>(Server("c", 3), 3);
    // The constructor puts each recorder at the head, giving c, b, a. The checks need an empty
    // list at the start, since a recorder left over from elsewhere would follow a.
    ASSERT_EQ(recorderList, c.get());
    EXPECT_EQ(c->next, b.get());
    EXPECT_EQ(b->next, a.get());
    EXPECT_EQ(a->next, nullptr);
    // Removing the middle entry must mend both directions, c's next and a's previous. The head and
    // the last entry go afterwards, which leaves the list empty.
    b.reset();
    EXPECT_EQ(c->next, a.get());
    EXPECT_EQ(a->previous, c.get());
    c.reset();
    a.reset();
    EXPECT_EQ(recorderList, nullptr);
}

TEST(RecorderList, FindRecorderLinksTheNewestRecorderOfTheSameServer) {
    auto older = std::make_unique<CRfidServerRecorder>(Server("RFID1", 2683), 1);
    auto other = std::make_unique<CRfidServerRecorder>(Server("rfid2", 2683), 2);
    auto newer = std::make_unique<CRfidServerRecorder>(Server("rfid1", 2683), 3);
    // Spelled unlike either match, RFID1 and rfid1, so the host comparison has to ignore case.
    // Both recorders fit, and the newer one is expected.
    RfidServer record = Server("Rfid1", 2683);
    EXPECT_TRUE(FindRecorder(record));
    EXPECT_EQ(record.recorder, newer.get());

    RfidServer otherPort = Server("rfid1", 2684);
    // Starts with a pointer already set, to show that a failed search clears it instead of leaving
    // the old value. The host matches here and only the port differs.
    otherPort.recorder = older.get();
    EXPECT_FALSE(FindRecorder(otherPort));
    EXPECT_EQ(otherPort.recorder, nullptr);

    // record still holds the address of the recorder destroyed here, so it must not be used until
    // the next FindRecorder has replaced it.
    newer.reset();
    EXPECT_TRUE(FindRecorder(record));
    EXPECT_EQ(record.recorder, older.get());
}
