// The receive path allocates nothing per message: from the socket notification through
// the protocol, the tag event to the main window and the status notification to the
// status text. Counted with a replaced global operator new.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "counting_receiver.h"
#include "link/rfid_server_recorder.h"
#include "link_test_support.h"
#include "rfid_sim_process.h"

namespace {

using counting::CountingView;
using namespace platform;

void SpinUntilEvents(const CountingView& window, long count) {
    linktest::SpinUntil([&] { return window.events >= count; }, 20000);
}

} // namespace

TEST(ReceivePath, AllocatesNothingPerMessage) {
    constexpr long kWarmUp = 500;
    constexpr long kEvents = 5000;
    RfidSimProcess sim;
    ASSERT_TRUE(
        sim.Start({"--direct", QString::number(kEvents), "--quiet", "--duration", "60000"}));
    CountingView window;
    SetMainWindow(&window);
    RfidServer server;
    server.host = "127.0.0.1";
    server.port = static_cast<std::uint16_t>(sim.Port());
    server.eventClass = kEventClassDirect;
    CRfidServerRecorder recorder(server, 1);
    recorder.Start(&window);

    SpinUntilEvents(window, kWarmUp);
    ASSERT_GE(window.events, kWarmUp);
    const long before = counting::allocations;
    const long eventsBefore = window.events;
    SpinUntilEvents(window, kEvents);
    const long after = counting::allocations;
    ASSERT_EQ(window.events, kEvents);
    EXPECT_GT(window.statusCount, kEvents);
    EXPECT_EQ(after - before, 0) << "allocations for " << (kEvents - eventsBefore) << " events";
    SetMainWindow(nullptr);
}
