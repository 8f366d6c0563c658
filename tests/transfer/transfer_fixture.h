// A fixture for the transfer tests, run once per database: an event store on a new,
// empty data source, events made to order, the file dialogs, the desktop's program and
// the message boxes answered and recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/rfid_server.h"
#include "db/event_store.h"
#include "event/tag_event.h"
#include "odbc_test_sources.h"
#include "platform/message_box.h"
#include "transfer/event_transfer.h"

namespace transfertest {

using dbtest::Server;

// An event of 20yy-mm-dd hh:mi:ss with the tag id's lowest byte tag.
TagEvent Event(std::uint8_t tag, int yy, int mm, int dd, int hh, int mi, int ss,
               bool arriving = true, std::uint8_t filterSet = 1);

// The file's lines without their CR LF; a line without CR LF is marked "<no CR LF>".
std::vector<std::string> FileLines(const std::string& path);

class TransferTest : public dbtest::OnEachDatabase {
protected:
    void SetUpDatabase() override;
    void TearDown() override;

    // Points store at dataSource (or another source) and opens it.
    void Open(CEventStore& target, const std::string& source);
    // Another new, empty data source on the same kind of database.
    std::string SecondDataSource();
    // Runs statements on a second connection to source.
    void RunDirectly(const std::string& source, const std::vector<std::string>& statements);
    // The rows of query on target's connection, columns joined with '|'.
    std::vector<std::string> Rows(CEventStore& target, const std::string& query, int columns);
    void Insert(int deviceId, const TagEvent& event);

    // Hooks whose save dialog answers with exportPath and the range the test set, whose
    // open dialog answers with importPath (and notes its folder), and whose status texts
    // go to statusTexts.
    transfer::TransferHooks Hooks();

    CEventStore store;
    std::string exportPath;
    std::string importPath;
    // What the save dialog showed, and what the user leaves in it (when set).
    std::vector<transfer::ExportDialogState> shownDialogs;
    bool answerLimited = false;
    std::string answerField;
    bool keepShownRange = true;
    bool cancelDialogs = false;
    std::vector<std::string> importFolders;
    std::vector<std::string> openedFiles;
    // The desktop has no program for the opened files.
    bool noProgramOpensFiles = false;
    int statisticsShown = 0;
    int beeps = 0;
    // Message boxes: type and text; answered with messageAnswer.
    std::vector<std::pair<unsigned, std::string>> messages;
    int messageAnswer = platform::IDOK;
    std::vector<unsigned> statusTexts;

private:
    platform::MessageBoxHandler previousMessageBoxes;
};

} // namespace transfertest
