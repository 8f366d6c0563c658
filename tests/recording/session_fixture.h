// The recording session as the device list drives it, without any widget: a new data
// source per test (SQLite3, and PostgreSQL where the suite runs on both), the simulator's
// servers on loopback, the ODBC error dialog answered by the test through its seam, and a
// command target that takes command 32788 as the device list does.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/rfid_server.h"
#include "event_loop_wait.h"
#include "odbc/odbc_error_report.h"
#include "odbc_test_sources.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "recording/recording_session.h"
#include "res/command_ids.h"

namespace rectest {

// Command 32788 as the device list takes it: a stop asked for inside a delivery waits for
// it (the session posts the command again afterwards), otherwise it toggles recording.
class RecordCommandTarget : public platform::CMsgTarget {
public:
    RecordCommandTarget(CRecordingSession& session,
                        std::function<std::vector<RfidServer*>()> records)
        : session(session), records(std::move(records)) {}
    bool OnCommand(unsigned commandId) override;

    int starts = 0;
    int stops = 0;
    int deferred = 0;

private:
    CRecordingSession& session;
    std::function<std::vector<RfidServer*>()> records;
};

int RecorderCount();
int SocketCount();

class SessionTest : public dbtest::OnEachDatabase {
protected:
    void SetUpDatabase() override;
    void TearDown() override;

    // A server record; the simulator's servers are on 127.0.0.1.
    RfidServer& AddServer(int port, const std::string& password = {}, bool disabled = false);
    std::vector<RfidServer*> Records();
    // Command 32788 as the menu gives it.
    void ToggleRecording() { command.OnCommand(res::cmd::RecordStartStop); }
    bool Recording() const { return session && session->IsRunning(); }
    // The status text of the recorder of record index (empty without one).
    std::string StatusText(std::size_t index);
    // Waits until the recorder of record index counts events of a live connection.
    bool WaitForCounts(std::size_t index);
    // The session's own connection to the database is open.
    bool DatabaseOpen();
    // A statement's single number, on a connection of its own; -1 when it fails.
    long Count(const std::string& query);
    // The program ends while recording, as the application's end does: what arrived is
    // read, then the recorders go (the session itself stays until the test drops it).
    void EndProgram();

    std::unique_ptr<CRecordingSession> session = std::make_unique<CRecordingSession>();
    RecordCommandTarget command{*session, [this] { return Records(); }};
    std::vector<std::unique_ptr<RfidServer>> servers;
    // What the session's signals reported: status changes (one per tick with marks) and the
    // database states as (string, waiting events).
    int statusChanges = 0;
    std::vector<std::pair<unsigned, int>> states;
    // Texts of the ODBC error dialogs and message boxes shown so far.
    std::vector<std::string> odbcErrors;
    std::vector<std::string> messages;
    // Answers the ODBC error dialog (IDOK unless set); called with the dialog's text.
    std::function<int(const std::string&)> onOdbcError;

private:
    db::OdbcErrorHandler previousErrorHandler;
    platform::MessageBoxHandler previousMessageBox;
    bool handlersSet = false;
};

// The tests of one suite that do not depend on the database run on SQLite3 alone.
#define INSTANTIATE_ON_SQLITE(Suite)                                                               \
    INSTANTIATE_TEST_SUITE_P(Sqlite, Suite, ::testing::Values("SQLite3"), dbtest::DatabaseName)

} // namespace rectest
