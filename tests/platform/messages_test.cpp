/*
 * Checks the message queue and the timers behind CMsgTarget. PostMessage queues a message for the
 * event loop or DeliverPostedMessages, while SendMessage calls the target directly and returns its
 * result. A Recorder notes what reaches WindowProc, OnCommand and OnTimer.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "event_loop_wait.h"
#include "platform/messages.h"

using namespace platform;
using eventloop::SpinUntil;

namespace {

// WindowProc records first and then hands on to the base class, which calls OnCommand for
// WM_COMMAND; without that call commands would stay empty.
struct Recorder : CMsgTarget {
    std::vector<std::tuple<unsigned, WPARAM, LPARAM>> seen;
    std::vector<std::uintptr_t> timers;
    std::vector<unsigned> commands;
    LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) override {
        seen.emplace_back(message, wParam, lParam);
        return CMsgTarget::WindowProc(message, wParam, lParam);
    }
    void OnTimer(std::uintptr_t id) override { timers.push_back(id); }
    bool OnCommand(unsigned id) override {
        commands.push_back(id);
        return true;
    }
};

} // namespace

TEST(Messages, PostedMessagesArriveInOrderFromTheEventLoop) {
    Recorder r;
    PostMessage(&r, WM_SOCKET_STATUS, 0, 1);
    PostMessage(&r, WM_COMMAND, 32788, 0);
    PostMessage(&r, WM_SOCKET_STATUS, 0, 3);
    EXPECT_TRUE(r.seen.empty()) << "posting must not deliver at once";
    SpinUntil([&] { return r.seen.size() == 3; });
    ASSERT_EQ(r.seen.size(), 3u);
    EXPECT_EQ(std::get<2>(r.seen[0]), 1);
    EXPECT_EQ(std::get<0>(r.seen[1]), WM_COMMAND);
    EXPECT_EQ(std::get<2>(r.seen[2]), 3);
    EXPECT_EQ(r.commands, std::vector<unsigned>{32788});
}

TEST(Messages, MessageToADestroyedTargetIsDropped) {
    Recorder keep;
    auto gone = std::make_unique<Recorder>();
    PostMessage(gone.get(), WM_SOCKET_STATUS, 0, 7);
    // Posted after the message to the destroyed target, so once this one arrives the queue has
    // already passed the other.
    PostMessage(&keep, WM_SOCKET_STATUS, 0, 8);
    gone.reset();
    SpinUntil([&] { return !keep.seen.empty(); });
    ASSERT_EQ(keep.seen.size(), 1u);
    EXPECT_EQ(PostedMessageCount(), 0u);
}

TEST(Messages, SendCallsAtOnceAndPostingGrowsPastTheFirstBlock) {
    Recorder r;
    // The 1 is the true returned by OnCommand.
    EXPECT_EQ(SendMessage(&r, WM_COMMAND, 57600, 0), 1);
    EXPECT_EQ(r.commands.size(), 1u);
    EXPECT_EQ(SendMessage(nullptr, WM_COMMAND, 1, 0), 0);
    EXPECT_FALSE(PostMessage(nullptr, WM_COMMAND, 1, 0));
    for (int i = 0; i < 1000; ++i) {
        PostMessage(&r, WM_SOCKET_STATUS, 0, i);
    }
    DeliverPostedMessages();
    // One sent message plus 1000 posted ones; the sent one is at index 0, hence the i + 1 below.
    ASSERT_EQ(r.seen.size(), 1001u);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(std::get<2>(r.seen[i + 1]), i);
    }
}

TEST(Messages, TimersDeliverTheirIdsUntilKilled) {
    Recorder r;
    EXPECT_EQ(r.SetTimer(1541, 5), 1541u);
    SpinUntil([&] { return r.timers.size() >= 3; });
    EXPECT_GE(r.timers.size(), 3u);
    EXPECT_EQ(r.timers.front(), 1541u);
    EXPECT_TRUE(r.KillTimer(1541));
    EXPECT_FALSE(r.KillTimer(1541));
    const auto count = r.timers.size();
    // Gives a timer of 5 ms that was still running the chance to fire.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
    EXPECT_EQ(r.timers.size(), count);
}
