// Status messages while recording runs only mark their recorder; the status cells of the
// rows that refer to a marked recorder are rewritten at the next tick of the socket timer,
// once however many messages came, and not at all while the window is minimised. The
// servers here are disabled, so no connection posts messages of its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/ostrel_doc.h"
#include "link/device_recorder.h"
#include "recording/recording_control.h"
#include "recording/recording_session.h"
#include "recording_fixture.h"
#include "ui/ostrel_view.h"

using namespace rectest;
using namespace platform;

namespace {

constexpr int kRepeats = 50;

enum class Posted { Nothing, First, FirstAndSecond, Stranger };

struct CoalesceCase {
    const char* name;
    // Rows 0 (the first server), 1 (the second) and 2 (a record of the first server
    // added during the run): rewritten by the tick, else still the marker.
    std::vector<bool> rewritten;
    Posted posted;
    bool minimisedWhilePosting;
    bool minimisedAtTheTick;
};

class StatusCoalescing : public RecordingTest, public ::testing::WithParamInterface<CoalesceCase> {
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

TEST_P(StatusCoalescing, NoticesReachTheRowsAtTheNextTick) {
    const CoalesceCase& c = GetParam();
    StartTwoQuietServers();
    MarkAllCells();
    const CDeviceRecorder* first = Doc().servers[0]->recorder;
    const CDeviceRecorder* second = Doc().servers[1]->recorder;
    const int stranger = 0;

    View().SetMinimized(c.minimisedWhilePosting);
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
    Cases, StatusCoalescing,
    ::testing::Values(
        CoalesceCase{"NoMessage", {false, false, false}, Posted::Nothing, false, false},
        CoalesceCase{"ManyForOneRecorder", {true, false, true}, Posted::First, false, false},
        CoalesceCase{"ForTwoRecorders", {true, true, true}, Posted::FirstAndSecond, false, false},
        CoalesceCase{
            "ForNoRecorderOfTheRun", {false, false, false}, Posted::Stranger, false, false},
        CoalesceCase{"WhileMinimised", {false, false, false}, Posted::First, true, false},
        CoalesceCase{"MinimisedBeforeTheTick", {false, false, false}, Posted::First, false, true}),
    [](const ::testing::TestParamInfo<CoalesceCase>& info) { return info.param.name; });

} // namespace
