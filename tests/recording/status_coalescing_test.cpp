// Status notices while recording runs only mark their recorder; the session reports the
// marks once at the next tick of the socket timer, however many notices came, and not at
// all for notices that came while paused (the window minimised). The servers here are
// disabled, so no connection posts notices of its own.
#include <gtest/gtest.h>

#include <vector>

#include "link/device_recorder.h"
#include "recording/recording_control.h"
#include "session_fixture.h"

using namespace rectest;
using namespace platform;

namespace {

constexpr int kRepeats = 50;

enum class Posted { Nothing, First, FirstAndSecond, Stranger };

class StatusCoalescing : public SessionTest {
protected:
    void Post(const void* recorder, int times) {
        for (int i = 0; i < times; ++i) {
            PostMessage(session.get(), WM_SOCKET_STATUS, 0, reinterpret_cast<LPARAM>(recorder));
        }
    }
    void Tick() { SendMessage(session.get(), WM_TIMER, CRecordingControl::IDT_SOCKET_TICK, 0); }
};

TEST_P(StatusCoalescing, NoticesAreReportedOnceAtTheNextTick) {
    struct Case {
        const char* name;
        Posted posted;
        bool paused;
        // The recorders of the first and of the second server marked at the report; none
        // marked: no report.
        std::vector<bool> marked;
    };
    const Case cases[] = {
        {"no notice", Posted::Nothing, false, {false, false}},
        {"many for one recorder", Posted::First, false, {true, false}},
        {"for two recorders", Posted::FirstAndSecond, false, {true, true}},
        {"for no recorder of the run", Posted::Stranger, false, {false, false}},
        {"while paused", Posted::First, true, {false, false}},
    };
    AddServer(4711, {}, true);
    AddServer(4712, {}, true);
    ToggleRecording();
    ASSERT_TRUE(Recording());
    const CDeviceRecorder* first = servers[0]->recorder;
    const CDeviceRecorder* second = servers[1]->recorder;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    std::vector<std::vector<bool>> reports;
    // The observer writes into this test's locals: it ends with them.
    QObject locals;
    QObject::connect(session.get(), &CRecordingSession::ServerStatusesChanged, &locals, [&] {
        const recording::CStatusNotices& notices = session->Control().StatusNotices();
        reports.push_back({notices.IsChanged(first), notices.IsChanged(second)});
    });
    DeliverPostedMessages();
    Tick();
    reports.clear();
    const int stranger = 0;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session->PauseStatusNotices(c.paused);
        switch (c.posted) {
        case Posted::Nothing:
            break;
        case Posted::First:
            Post(first, kRepeats);
            break;
        case Posted::FirstAndSecond:
            Post(first, kRepeats);
            Post(second, 1);
            break;
        case Posted::Stranger:
            Post(&stranger, kRepeats);
            break;
        }
        DeliverPostedMessages();
        session->PauseStatusNotices(false);
        EXPECT_TRUE(reports.empty()) << "nothing is reported before the tick";

        Tick();
        const bool any = c.marked[0] || c.marked[1];
        EXPECT_EQ(reports, any ? std::vector<std::vector<bool>>{c.marked}
                               : std::vector<std::vector<bool>>{});

        // The marks are gone with the tick: the next one reports nothing.
        reports.clear();
        Tick();
        EXPECT_TRUE(reports.empty());
    }
}

INSTANTIATE_ON_SQLITE(StatusCoalescing);

} // namespace
