// The status cells of the rows that refer to a recorder marked by status messages are
// rewritten at the next tick of the socket timer (a row added during the run among them),
// and not at all while the window is minimised, when the messages came or at the tick.
// The servers here are disabled, so no connection posts messages of its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/ostrel_doc.h"
#include "link/device_recorder.h"
#include "recording/recording_control.h"
#include "recording/recording_session.h"
#include "ui/ostrel_view.h"
#include "window_fixture.h"

using namespace windowtest;
using namespace platform;

namespace {

constexpr int kRepeats = 50;

struct CoalesceCase {
    const char* name;
    // Rows 0 (the first server), 1 (the second) and 2 (a record of the first server
    // added during the run): rewritten by the tick, else still the marker.
    std::vector<bool> rewritten;
    // Messages for the first recorder, and one for the second as well.
    bool alsoSecond;
    bool minimisedWhilePosting;
    bool minimisedAtTheTick;
};

class StatusCellsAtTick : public RecordingTest, public ::testing::WithParamInterface<CoalesceCase> {
protected:
    void StartTwoQuietServers() {
        ASSERT_TRUE(StartApp({ServerLine(4711, {}, 2, 1), ServerLine(4712, {}, 2, 1)}));
        DeliverPostedMessages();
        ToggleRecording();
        ASSERT_TRUE(Recording());
        auto twin = std::make_unique<RfidServer>();
        ASSERT_TRUE(twin->ParseLine(ServerLine(4711, {}, 2, 1)));
        RfidServer* added = twin.get();
        Doc().AddServer(std::move(twin));
        ASSERT_EQ(View().AddServerRow(added, 0), 2);
        ASSERT_EQ(added->recorder, Doc().servers[0]->recorder);
        DeliverPostedMessages();
    }

    void MarkAllCells() {
        for (int row = 0; row < View().GetItemCount(); ++row) {
            View().SetStatusCell(row, kMarker);
        }
    }

    void Post(const void* recorder, int times) {
        for (int i = 0; i < times; ++i) {
            PostMessage(&View().Session(), WM_SOCKET_STATUS, 0, reinterpret_cast<LPARAM>(recorder));
        }
    }

    void Tick() { SendMessage(&View().Session(), WM_TIMER, CRecordingControl::IDT_SOCKET_TICK, 0); }

    std::vector<std::string> Expected(const std::vector<bool>& rewritten) {
        std::vector<std::string> cells;
        for (std::size_t row = 0; row < rewritten.size(); ++row) {
            RfidServer& server = *View().GetServer(static_cast<int>(row));
            cells.push_back(rewritten[row] ? server.recorder->GetStatusText() : kMarker);
        }
        return cells;
    }

    static constexpr const char* kMarker = "-";
};

TEST_P(StatusCellsAtTick, NoticesReachTheRowsAtTheNextTick) {
    const CoalesceCase& c = GetParam();
    StartTwoQuietServers();
    MarkAllCells();
    const CDeviceRecorder* first = Doc().servers[0]->recorder;
    const CDeviceRecorder* second = Doc().servers[1]->recorder;

    View().SetMinimized(c.minimisedWhilePosting);
    Post(first, kRepeats);
    if (c.alsoSecond) {
        Post(second, 1);
    }
    DeliverPostedMessages();
    EXPECT_EQ(StatusColumn(View()), Expected({false, false, false}))
        << "nothing is rewritten before the tick";

    View().SetMinimized(c.minimisedAtTheTick);
    Tick();
    EXPECT_EQ(StatusColumn(View()), Expected(c.rewritten));

    // The marks are gone with the tick: the next one rewrites nothing.
    View().SetMinimized(false);
    MarkAllCells();
    Tick();
    EXPECT_EQ(StatusColumn(View()), Expected({false, false, false}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusCellsAtTick,
    ::testing::Values(CoalesceCase{"ManyForOneRecorder", {true, false, true}, false, false, false},
                      CoalesceCase{"ForTwoRecorders", {true, true, true}, true, false, false},
                      CoalesceCase{"WhileMinimised", {false, false, false}, false, true, false},
                      CoalesceCase{
                          "MinimisedBeforeTheTick", {false, false, false}, false, false, true}),
    [](const ::testing::TestParamInfo<CoalesceCase>& info) { return info.param.name; });

} // namespace
