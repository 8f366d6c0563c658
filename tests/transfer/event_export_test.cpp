// The export of one server's events: header, lines, the last-days cut, the save
// dialog's range choice and the command's connection and file handling.
#include <gtest/gtest.h>

#include <QDateTime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/profile.h"
#include "platform/system_error_text.h"
#include "res/strings.h"
#include "test_environment.h"
#include "transfer/event_export.h"
#include "transfer/transfer_settings.h"
#include "transfer_fixture.h"

using namespace transfertest;

namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class EventExportTest : public TransferTest {};

} // namespace

TEST_P(EventExportTest, WritesAHeaderOfEightFieldsAndTheEventsOldestFirstWithCrLf) {
    const int id = store.RegisterDevice(Server("Lager.example", 2690, "Tor 1", 3));
    const int other = store.RegisterDevice(Server("10.0.0.9", 2683));
    // Stored with the newer event first and another server's event in between, so neither the
    // insertion order nor a missing filter on the device could give the expected lines.
    Insert(id, Event(2, 7, 3, 5, 14, 7, 9, false, 200));
    Insert(other, Event(9, 7, 1, 1, 0, 0, 0));
    Insert(id, Event(1, 6, 12, 31, 23, 59, 59, true, 3));

    ASSERT_EQ(transfer::WriteEventExport(store, id, exportPath, 0).outcome,
              transfer::ExportResult::Written);
    // The header holds four column names, then the server's description, host, port and event
    // class letter; class 3 is written as a. Direction becomes + for an arriving event and -
    // otherwise.
    EXPECT_EQ(FileLines(exportPath),
              (std::vector<std::string>{
                  "TagID\tRecorded\tDirection\tFilterset\tTor 1\tLager.example\t2690\ta",
                  "E000000000000001\t2006-12-31 23:59:59\t+\t3",
                  "E000000000000002\t2007-03-05 14:07:09\t-\t200"}));
}

TEST_P(EventExportTest, AServerWithoutEventsGivesTheHeaderAloneAndAnUnknownIdNoDeviceFields) {
    const int id = store.RegisterDevice(Server("10.0.0.1", 2683, "leer"));
    ASSERT_EQ(transfer::WriteEventExport(store, id, exportPath, 0).outcome,
              transfer::ExportResult::Written);
    EXPECT_EQ(FileLines(exportPath),
              (std::vector<std::string>{
                  "TagID\tRecorded\tDirection\tFilterset\tleer\t10.0.0.1\t2683\td"}));

    // No Devices row has the id 77. This still counts as written, but the header ends after its
    // four column names.
    ASSERT_EQ(transfer::WriteEventExport(store, 77, exportPath, 0).outcome,
              transfer::ExportResult::Written);
    EXPECT_EQ(FileLines(exportPath),
              (std::vector<std::string>{"TagID\tRecorded\tDirection\tFilterset"}));
}

// A NULL column gives an empty field, never a value from the row before.
TEST_P(EventExportTest, NullColumnsAreEmptyFields) {
    const int id = store.RegisterDevice(Server("10.0.0.1", 2683));
    // The row before has a value in every column, so anything carried over into the NULL fields of
    // the next one would show.
    Insert(id, Event(1, 20, 1, 1, 10, 0, 0, false, 5));
    RunDirectly(dataSource, {"INSERT INTO Events (TagID, Recorded, Direction, Filterset, DeviceID) "
                             "VALUES ( NULL, {ts '2020-01-01 11:00:00'}, NULL, NULL, " +
                             std::to_string(id) + " )"});
    ASSERT_EQ(transfer::WriteEventExport(store, id, exportPath, 0).outcome,
              transfer::ExportResult::Written);
    const auto lines = FileLines(exportPath);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "E000000000000001\t2020-01-01 10:00:00\t-\t5");
    // The tabs stay even where fields are empty: one before the time and two after it, so the
    // columns keep their places.
    EXPECT_EQ(lines[2], "\t2020-01-01 11:00:00\t\t");

    // A NULL time needs an export of its own, as a row without a time has no defined place among
    // the dated ones. The id 99 has no Devices row, which does not keep its events out.
    RunDirectly(dataSource, {"INSERT INTO Events (TagID, Recorded, Direction, Filterset, DeviceID) "
                             "VALUES ( 'E000000000000003', NULL, '+', 1, 99 )"});
    ASSERT_EQ(transfer::WriteEventExport(store, 99, exportPath, 0).outcome,
              transfer::ExportResult::Written);
    EXPECT_EQ(FileLines(exportPath).back(), "E000000000000003\t\t+\t1");
}

// Only events recorded strictly after this moment N days ago.
TEST_P(EventExportTest, TheLastDaysCutIsStrict) {
    const int id = store.RegisterDevice(Server("10.0.0.1", 2683));
    Insert(id, Event(1, 24, 2, 29, 11, 59, 59)); // a second before the cut
    Insert(id, Event(2, 24, 2, 29, 12, 0, 0));   // exactly at the cut
    Insert(id, Event(3, 24, 2, 29, 12, 0, 1));   // a second after it
    Insert(id, Event(4, 24, 3, 30, 12, 0, 0));   // now
    transfer::ExportOptions options;
    // With a fixed now the cut can be worked out: 30 days before 30 March 2024, 12:00:00 is 29
    // February, 12:00:00, as 2024 is a leap year. Events 3 and 4 lie after it.
    options.now = QDateTime(QDate(2024, 3, 30), QTime(12, 0, 0));
    // Starts at a value that no count can have, so a callback that is not called fails the check
    // below.
    long counted = -2;
    options.counted = [&counted](long total) { counted = total; };

    ASSERT_EQ(transfer::WriteEventExport(store, id, exportPath, 30, options).outcome,
              transfer::ExportResult::Written);
    const auto lines = FileLines(exportPath);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(counted, 2) << "counted with the same cut as written";
    // The tag takes the first 16 characters of a line.
    EXPECT_EQ(lines[1].substr(0, 16), "E000000000000003");
    EXPECT_EQ(lines[2].substr(0, 16), "E000000000000004");
}

// Not silent: the message names the file and the system's reason (not permissions: CI
// runs as root). A FIFO is refused at once, with or without a reader, instead of holding
// the window in open() until some reader comes.
TEST_P(EventExportTest, AFileThatCannotBeCreatedIsNamedWithTheReasonAndNotOpened) {
    const RfidServer server = Server("10.0.0.1", 2683);
    const std::string folder = testenv::MakeTempDir("uncreatable");
    // An ordinary file, so that a path leading through it fails with ENOTDIR.
    ASSERT_TRUE(testenv::WriteFile(folder + "/datei", "x"));
    const std::string fifo = folder + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const std::string notAFile = res::LoadStr(res::str::ExportNotAFile);
    const struct {
        std::string path;
        std::string reason;
        bool fifoReader;
    } cases[] = {{folder + "/fehlt/export.txt", platform::SystemErrorText(ENOENT), false},
                 {folder + "/datei/export.txt", platform::SystemErrorText(ENOTDIR), false},
                 {folder, platform::SystemErrorText(EISDIR), false},
                 {fifo, notAFile, false},
                 {fifo, notAFile, true}};
    for (const auto& c : cases) {
        const std::string label = c.path + (c.fifoReader ? " with a reader" : "");
        // O_NONBLOCK lets the reading end open at once although nobody writes; without it the test
        // itself would hang here. With this reader present, opening the pipe for writing would
        // succeed, so the last case shows that the refusal does not depend on a failing open.
        const int reader = c.fifoReader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        // A descriptor must exist exactly when the case asks for a reader; otherwise the case
        // would test something else.
        ASSERT_EQ(reader < 0, !c.fifoReader) << std::strerror(errno);
        exportPath = c.path;
        messages.clear();
        transfer::ExportEvents(store, server, Hooks());
        EXPECT_TRUE(openedFiles.empty()) << label;
        EXPECT_EQ(messages, (std::vector<std::pair<unsigned, std::string>>{
                                {platform::MB_ICONWARNING | platform::MB_OK,
                                 "Die Datei \"" + c.path + "\" kann nicht gespeichert werden.\n" +
                                     c.reason}}))
            << label;
        if (reader >= 0) {
            char byte = 0;
            // A read of 0 means end of file: the pipe is empty and no writer has it open. Bytes
            // written by the export would still be waiting here.
            EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing written into the pipe";
            ::close(reader);
        }
    }
}

// Opened as the desktop opens it; when the desktop has no program for it, the user is
// told where the file is and how many events it holds instead of hearing nothing.
TEST_P(EventExportTest, ACompleteExportThatNoProgramOpensIsNamedWithItsCount) {
    const RfidServer server = Server("10.0.0.1", 2683);
    const int id = store.RegisterDevice(server);
    for (int event = 1; event <= 3; ++event) {
        Insert(id, Event(static_cast<std::uint8_t>(event), 20, 1, 1, 10, 0, event));
    }
    // Both passes export the same three events to the same path. What differs is whether the
    // opening hook finds a program, so the message can come from nothing else.
    for (const bool noProgram : {false, true}) {
        SCOPED_TRACE(noProgram ? "no program" : "a program opens it");
        noProgramOpensFiles = noProgram;
        messages.clear();
        openedFiles.clear();
        transfer::ExportEvents(store, server, Hooks());
        // The hook notes the path in both passes, so the export did try to open the file before it
        // reported that no program would.
        EXPECT_EQ(openedFiles, std::vector<std::string>{exportPath});
        if (!noProgram) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        // The count is that of the events, 3, and not of the lines, which are 4 with the header.
        EXPECT_EQ(messages, (std::vector<std::pair<unsigned, std::string>>{
                                {platform::MB_ICONINFORMATION,
                                 "Die Datei mit 3 exportierten Ereignissen ist geschrieben, aber "
                                 "es ist kein Programm eingerichtet, das sie öffnen kann. Sie "
                                 "liegt in:\n" +
                                     exportPath}}));
    }
}

// /dev/full fails every write with ENOSPC, as a full disk does: a header alone fails only
// when the file is closed, many lines already while they are written.
TEST_P(EventExportTest, AFailedWriteIsReportedAndTheFileIsNotOpened) {
    const RfidServer server = Server("10.0.0.1", 2683);
    const int id = store.RegisterDevice(server);
    exportPath = "/dev/full";
    int stored = 0;
    // stored lives outside the loop: the first pass inserts nothing and exports a header alone,
    // the second fills up to 300 events.
    for (const int events : {0, 300}) {
        for (; stored < events; ++stored) {
            // One event per second from 10:00:00 on: number 299 becomes 4 minutes and 59 seconds.
            // The tag byte wraps after 255, so tags repeat while the times stay distinct.
            Insert(id, Event(static_cast<std::uint8_t>(stored), 20, 1, 1, 10, stored / 60,
                             stored % 60));
        }
        messages.clear();
        transfer::ExportEvents(store, server, Hooks());
        EXPECT_TRUE(openedFiles.empty()) << events;
        // Whether the failure comes at closing or during the writing, the user gets the same
        // single message with the system's reason.
        EXPECT_EQ(messages, (std::vector<std::pair<unsigned, std::string>>{
                                {platform::MB_ICONWARNING | platform::MB_OK,
                                 "Die Datei \"/dev/full\" kann nicht gespeichert werden.\n" +
                                     platform::SystemErrorText(ENOSPC)}}))
            << events;
    }
}

TEST_P(EventExportTest, AFailingEventQueryLeavesTheHeaderAloneAndIsReported) {
    dbtest::ErrorDialogRecorder dialogs;
    const int id = store.RegisterDevice(Server("10.0.0.1", 2683));
    // The Devices name is kept, so the header can still be built and written; the query for the
    // events is what fails.
    store.SetTableNames("NoSuchTable", store.DevicesTable());
    EXPECT_EQ(transfer::WriteEventExport(store, id, exportPath, 0).outcome,
              transfer::ExportResult::QueryFailed);
    // The file with its header line remains after the failure and is not removed.
    EXPECT_EQ(FileLines(exportPath).size(), 1u);
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

// The stored range, what the next dialog shows, and which events are written.
TEST_P(EventExportTest, TheRangeChoiceIsStoredWithItsSignAndShownByTheNextDialog) {
    const RfidServer server = Server("10.0.0.1", 2683);
    const int id = store.RegisterDevice(server);
    // Dated from the real current day: 40 days back lies outside a range of 30 days, midnight
    // today inside it. Event takes the year without its century, hence the minus 2000.
    const QDate today = QDate::currentDate();
    const QDate old = today.addDays(-40);
    Insert(id, Event(1, old.year() - 2000, old.month(), old.day(), 12, 0, 0));
    Insert(id, Event(2, today.year() - 2000, today.month(), today.day(), 0, 0, 0));

    const struct {
        bool limited;
        std::string field;
        int stored;
        std::size_t lines;
        bool nextLimited;
        std::string nextField;
    } cases[] = {
        {true, "30", 30, 2, true, "30"},
        {false, "30", -30, 3, false, "30"},
        {true, "", 0, 3, false, "0"},
        {true, "0", 0, 3, false, "0"},
    };
    // The dialog is to answer with the values of the case instead of the range it was shown.
    keepShownRange = false;
    for (const auto& c : cases) {
        answerLimited = c.limited;
        answerField = c.field;
        shownDialogs.clear();
        transfer::ExportEvents(store, server, Hooks());
        // The default 99 is none of the expected values, so an entry that was not stored fails the
        // check.
        EXPECT_EQ(platform::GetProfileInt("Input", "ExportRange", 99), c.stored) << c.field;
        EXPECT_EQ(FileLines(exportPath).size(), c.lines) << c.limited << " " << c.field;

        // A second export, run for its dialog: entry 1 of shownDialogs is what the stored range
        // and path lead to.
        transfer::ExportEvents(store, server, Hooks());
        ASSERT_EQ(shownDialogs.size(), 2u);
        EXPECT_EQ(shownDialogs[1].limited, c.nextLimited) << c.field;
        EXPECT_EQ(shownDialogs[1].fieldText, c.nextField) << c.field;
        EXPECT_EQ(shownDialogs[1].folder + "/" + shownDialogs[1].fileName, exportPath)
            << "the next dialog proposes this file";
    }
}

TEST_P(EventExportTest, AFreshProfileProposesNoFileAndSevenDaysSwitchedOff) {
    transfer::ExportEvents(store, Server("10.0.0.1", 2683), Hooks());
    ASSERT_EQ(shownDialogs.size(), 1u);
    EXPECT_EQ(shownDialogs[0].fileName, "");
    EXPECT_EQ(shownDialogs[0].folder, testenv::Root()) << "the home folder";
    EXPECT_FALSE(shownDialogs[0].limited);
    EXPECT_EQ(shownDialogs[0].fieldText, "7");
    // The path chosen in the dialog is remembered for the next proposal, although this server has
    // no events.
    EXPECT_EQ(platform::GetProfileString("Files", "ExcelExport", ""), exportPath);
}

TEST_P(EventExportTest, TheWrittenFileIsOpenedAndACancelledDialogWritesNothing) {
    const RfidServer server = Server("neu.example", 2683, "neu");
    cancelDialogs = true;
    transfer::ExportEvents(store, server, Hooks());
    EXPECT_TRUE(testenv::ReadFile(exportPath).empty());
    EXPECT_TRUE(openedFiles.empty());
    // Cancelling does not undo the registration: the Devices row is already there and stays.
    EXPECT_EQ(Rows(store, "SELECT Host FROM Devices", 1), (std::vector<std::string>{"neu.example"}))
        << "the server is registered before the dialog";
    // The status texts belong to the writing, which a cancelled dialog does not reach; the
    // completed export below shows both of them.
    EXPECT_TRUE(statusTexts.empty());

    cancelDialogs = false;
    transfer::ExportEvents(store, server, Hooks());
    EXPECT_EQ(openedFiles, (std::vector<std::string>{exportPath}));
    EXPECT_EQ(FileLines(exportPath).size(), 1u);
    EXPECT_EQ(statusTexts, (std::vector<unsigned>{res::str::DatabaseAccess, res::str::Ready}));
}

TEST_P(EventExportTest, TheCommandLeavesTheConnectionAsItFoundIt) {
    const RfidServer server = Server("10.0.0.1", 2683);
    transfer::ExportEvents(store, server, Hooks());
    // The fixture hands over an open connection, and the export must not close it under its other
    // user.
    EXPECT_EQ(store.Connection().IsConnected(), 1) << "recording holds it";

    store.Connection().Close();
    transfer::ExportEvents(store, server, Hooks());
    // Found closed, the connection is opened for the export and closed again. That the export
    // really ran is shown by the second opened file.
    EXPECT_EQ(store.Connection().IsConnected(), 0);
    EXPECT_EQ(openedFiles.size(), 2u);
}

TEST_P(EventExportTest, AFailedRegistrationStopsWithoutTheDialog) {
    dbtest::ErrorDialogRecorder dialogs;
    // Registration needs the Devices table, so it fails before the user would be asked for a file.
    store.SetTableNames(store.EventsTable(), "NoSuchTable");
    transfer::ExportEvents(store, Server("10.0.0.1", 2683), Hooks());
    EXPECT_TRUE(shownDialogs.empty());
    EXPECT_TRUE(openedFiles.empty());
}

INSTANTIATE_ON_EACH_DATABASE(EventExportTest);
