// Servers that join or leave the configuration while recording runs: a record added for a
// server that is being recorded shows that recorder's status, a deleted one's recorder
// goes on and shows up again when the record is restored by undo, and a record without a
// recorder keeps an empty status cell.
#include <gtest/gtest.h>

#include "config/ostrel_doc.h"
#include "link/rfid_server_recorder.h"
#include "rfid_sim_process.h"
#include "ui/ostrel_view.h"
#include "window_fixture.h"

using namespace windowtest;

namespace {

// Adds a record as the editing commands do: to the document, then its row.
RfidServer* AddRecord(COstrelDoc& doc, COstrelView& view, const std::string& line) {
    auto server = std::make_unique<RfidServer>();
    EXPECT_TRUE(server->ParseLine(line));
    RfidServer* added = server.get();
    doc.AddServer(std::move(server));
    view.AddServerRow(added, 0);
    return added;
}

// Waits until a further status message of recorder has rewritten row.
bool WaitForNextStatus(COstrelView& view, int row) {
    const std::string before = StatusCell(view, row);
    return SpinUntil([&] { return StatusCell(view, row) != before; });
}

using EditDuringRun = RecordingTest;

TEST_F(EditDuringRun, AddedDeletedAndRestoredServersShowTheRunningRecorders) {
    RfidSimProcess sim;
    ASSERT_TRUE(
        sim.Start({"--servers", "2", "--refused", "1", "--direct", "100000", "--rate", "20"}));
    ASSERT_TRUE(StartApp({ServerLine(sim.Port(0)), ServerLine(sim.Port(1))}));
    platform::DeliverPostedMessages();
    ToggleRecording();
    ASSERT_TRUE(WaitForCounts(0));
    ASSERT_TRUE(WaitForCounts(1));
    RfidServer* first = Doc().servers[0].get();
    RfidServer* second = Doc().servers[1].get();
    CDeviceRecorder* firstRecorder = first->recorder;
    auto* secondRecorder = static_cast<CRfidServerRecorder*>(second->recorder);

    // The same server once more: it shows the running recorder, and follows it.
    RfidServer* twin = AddRecord(Doc(), View(), ServerLine(sim.Port(0)));
    RfidServer* other = AddRecord(Doc(), View(), ServerLine(sim.RefusedPorts()[0]));
    EXPECT_EQ(twin->recorder, firstRecorder);
    EXPECT_EQ(other->recorder, nullptr);
    EXPECT_EQ(RecorderCount(), 2) << "records added during a run get no recorder";
    EXPECT_EQ(StatusCell(View(), 2), firstRecorder->GetStatusText());
    EXPECT_EQ(StatusCell(View(), 3), "");
    ASSERT_TRUE(WaitForNextStatus(View(), 0));
    EXPECT_EQ(StatusCell(View(), 2), StatusCell(View(), 0));
    EXPECT_EQ(StatusCell(View(), 3), "");

    // Deleting the second server leaves its recorder recording.
    Doc().DeleteServers([&](const RfidServer& s) { return &s == second; });
    View().DeleteRow(View().FindServerRow(second));
    ASSERT_EQ(View().GetItemCount(), 3);
    const int counted = secondRecorder->connection.DirectCount();
    EXPECT_TRUE(SpinUntil([&] { return secondRecorder->connection.DirectCount() > counted + 2; }));
    EXPECT_EQ(RecorderCount(), 2);

    // Undo brings the record back to the end, with the recorder's current status.
    ASSERT_EQ(Doc().UndoDelete(), 1);
    RfidServer* restored = Doc().servers.back().get();
    EXPECT_EQ(restored, second);
    EXPECT_EQ(restored->recorder, secondRecorder);
    const int row = View().AddServerRow(restored, 0);
    ASSERT_EQ(row, 3);
    EXPECT_EQ(StatusCell(View(), row), secondRecorder->GetStatusText());
    EXPECT_NE(StatusCell(View(), row).find("direkt gemeldete"), std::string::npos);
    ASSERT_TRUE(WaitForNextStatus(View(), row));
    // The recorder may already count an event whose status message is still queued.
    EXPECT_TRUE(
        SpinUntil([&] { return StatusCell(View(), row) == secondRecorder->GetStatusText(); }));
    EXPECT_EQ(StatusCell(View(), 2), "") << "the record without a recorder";

    // The stop empties every cell, the added twin's included.
    ToggleRecording();
    EXPECT_EQ(StatusColumn(View()), (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(twin->recorder, nullptr);
}

} // namespace
