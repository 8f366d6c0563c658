// The import of an export file: the round trip into a second database, the file checks,
// the skipped lines and the command's warning, statistics and connection.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "platform/system_error_text.h"
#include "res/strings.h"
#include "test_environment.h"
#include "transfer/event_export.h"
#include "transfer/event_import.h"
#include "transfer_fixture.h"

using namespace transfertest;

namespace {

// Column names first, then the server as description, host, port and class, the order the round
// trip below reads back from Devices. It ends in CR LF, so a test that needs another line end or a
// refused header writes its own.
const std::string kHeader = "TagID\tRecorded\tDirection\tFilterset\tTor\t10.0.0.5\t2690\tb\r\n";

class EventImportTest : public TransferTest {
protected:
    // One string per event with the columns joined by a bar, such as E000000000000001|+|200|3.
    // Recorded decides the order but is not part of the string; TagID settles equal times, so the
    // expected lists are stable.
    std::vector<std::string> EventRows(CEventStore& target) {
        return Rows(target,
                    "SELECT TagID, Direction, Filterset, DeviceID FROM Events ORDER BY Recorded, "
                    "TagID",
                    4);
    }
};

} // namespace

// Exported from one database, imported twice into another whose DeviceIDs differ.
TEST_P(EventImportTest, ARoundTripStoresTheSameEventsUnderTheTargetsDeviceId) {
    // The last argument, 1, is the event class and is expected back as the letter b in the
    // target's Devices row.
    const RfidServer server = Server("lager.example", 2690, "Tor 1", 1);
    const int id = store.RegisterDevice(server);
    // In the rows read back, true becomes + and false becomes -, and the last argument is the
    // Filterset; 0 and 255 are its smallest and largest values here.
    Insert(id, Event(1, 7, 3, 5, 14, 7, 9, true, 200));
    Insert(id, Event(2, 7, 3, 5, 14, 7, 10, false, 0));
    Insert(id, Event(3, 23, 12, 31, 23, 59, 59, true, 255));
    ASSERT_EQ(transfer::WriteEventExport(store, id, exportPath, 0).outcome,
              transfer::ExportResult::Written);

    CEventStore target;
    Open(target, SecondDataSource());
    // Two unrelated servers take the numbers 1 and 2 first, so the imported server must get 3.
    // Without them an import that kept the source's number could pass by coincidence.
    ASSERT_EQ(target.RegisterDevice(Server("10.9.9.9", 1)), 1);
    ASSERT_EQ(target.RegisterDevice(Server("10.9.9.8", 1)), 2);
    // The second round must find the server again under 3 instead of registering it anew, and it
    // stores the events once more: the import does not look for duplicates.
    for (int round = 1; round <= 2; ++round) {
        const transfer::ImportResult result = transfer::ReadEventImport(target, exportPath);
        EXPECT_EQ(result.outcome, transfer::ImportResult::Read);
        EXPECT_EQ(result.deviceId, 3);
        EXPECT_EQ(result.stored, 3);
        EXPECT_EQ(result.skipped, 0);
    }
    EXPECT_EQ(
        Rows(target, "SELECT Host, Port, EventClass, Description FROM Devices WHERE DeviceID=3", 4),
        (std::vector<std::string>{"lager.example|2690|b|Tor 1"}));
    // Three events imported twice give six rows. The two copies of an event share time and TagID,
    // so the ordering puts them side by side.
    EXPECT_EQ(EventRows(target),
              (std::vector<std::string>{"E000000000000001|+|200|3", "E000000000000001|+|200|3",
                                        "E000000000000002|-|0|3", "E000000000000002|-|0|3",
                                        "E000000000000003|+|255|3", "E000000000000003|+|255|3"}));

    // Exporting the target shows that nothing was lost on the way, including the times, which
    // EventRows leaves out.
    const std::string again = exportPath + ".again";
    ASSERT_EQ(transfer::WriteEventExport(target, 3, again, 0).outcome,
              transfer::ExportResult::Written);
    auto lines = FileLines(exportPath);
    auto twice = FileLines(again);
    // One header and two copies of three events: 1 + 2 * 3 = 7. The header equals the first one
    // because it carries no DeviceID.
    ASSERT_EQ(twice.size(), 7u);
    EXPECT_EQ(twice[0], lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(twice[2 * i - 1], lines[i]);
        EXPECT_EQ(twice[2 * i], lines[i]);
    }
}

TEST_P(EventImportTest, LfAloneIsAcceptedAndAYear19xxIsStoredIn20xx) {
    testenv::WriteFile(importPath, "TagID\tRecorded\tDirection\tFilterset\tTor\t10.0.0.5\t2690\tb\n"
                                   "E000000000000001\t1999-01-02 03:04:05\t+\t1\n");
    ASSERT_EQ(transfer::ReadEventImport(store, importPath).stored, 1);
    // The ODBC escape {ts '...'} lets the driver write the time literal for either database. A
    // count of 1 proves that 1999 was stored as 2099 with the rest of the time unchanged.
    EXPECT_EQ(
        Rows(store, "SELECT COUNT(*) FROM Events WHERE Recorded={ts '2099-01-02 03:04:05'}", 1),
        (std::vector<std::string>{"1"}));
}

TEST_P(EventImportTest, ShortLinesAreSkippedAndCountedBlankLinesAreNot) {
    // The two skipped lines are the one whose time stops after the date and the final x, which
    // counts although no line end follows it. The bare CR LF between them adds to neither number.
    testenv::WriteFile(importPath, kHeader + "E000000000000001\t2020-01-02 03:04:05\t+\t1\r\n" +
                                       "E000000000000002\t2020-01-02\r\n" + "\r\n" +
                                       "E000000000000003\t2020-01-02 03:04:06\t-\t2\r\n" + "x");
    const transfer::ImportResult result = transfer::ReadEventImport(store, importPath);
    EXPECT_EQ(result.stored, 2);
    EXPECT_EQ(result.skipped, 2);
    EXPECT_EQ(EventRows(store),
              (std::vector<std::string>{"E000000000000001|+|1|1", "E000000000000003|-|2|1"}));
}

// The same lines on both databases: a line that cannot be an event is never handed to
// the database (SQLite3 would store month 13, PostgreSQL would end the import there).
TEST_P(EventImportTest, LinesThatCannotBeAnEventAreSkippedAndCountedOnBothDatabases) {
    // 2024 is a leap year, so its 29 February is stored, while that of 2023 is skipped. Month 13,
    // the G that is no hex digit and hour 24 make up the other three skipped lines.
    testenv::WriteFile(importPath, kHeader + "E000000000000001\t2024-02-29 03:04:05\t+\t1\r\n" +
                                       "E000000000000002\t2026-13-40 09:30:00\t+\t1\r\n" +
                                       "E000000000000003\t2023-02-29 03:04:05\t+\t1\r\n" +
                                       "E00000000000000G\t2020-01-02 03:04:05\t+\t1\r\n" +
                                       "e0000000000000ff\t2020-01-02 23:59:59\t-\t2\r\n" +
                                       "E000000000000006\t2020-01-02 24:00:00\t+\t1\r\n");
    const transfer::ImportResult result = transfer::ReadEventImport(store, importPath);
    EXPECT_FALSE(result.insertFailed);
    EXPECT_EQ(result.stored, 2);
    EXPECT_EQ(result.skipped, 4);
    // The lowercase TagID is accepted and stored in capitals. It comes first because its time lies
    // in 2020, the other's in 2024.
    EXPECT_EQ(EventRows(store),
              (std::vector<std::string>{"E0000000000000FF|-|2|1", "E000000000000001|+|1|1"}));
}

TEST_P(EventImportTest, TheCommandWarnsFirstAndPostsTheStatisticsAfterwards) {
    testenv::WriteFile(importPath, kHeader + "E000000000000001\t2020-01-02 03:04:05\t+\t1\r\n");
    // Cancelling the warning must end the command before the database is touched, hence no event
    // and no statistics.
    messageAnswer = platform::IDCANCEL;
    transfer::ImportEvents(store, Hooks());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, platform::MB_ICONWARNING | platform::MB_OKCANCEL);
    EXPECT_EQ(messages[0].second, res::LoadStr(res::str::ImportWarning));
    EXPECT_TRUE(EventRows(store).empty());
    EXPECT_EQ(statisticsShown, 0);

    messageAnswer = platform::IDOK;
    // With the connection closed beforehand, the import has to open one itself, and must then
    // close it again. The rows can be read back only after the test has reopened the store.
    store.Connection().Close();
    transfer::ImportEvents(store, Hooks());
    EXPECT_EQ(statisticsShown, 1);
    // The list still holds the warning of the cancelled run, so 2 means one warning per run.
    EXPECT_EQ(messages.size(), 2u) << "no message beyond the warning";
    EXPECT_EQ(store.Connection().IsConnected(), 0) << "a connection made for the import is closed";
    Open(store, dataSource);
    EXPECT_EQ(EventRows(store).size(), 1u);
    EXPECT_EQ(Rows(store, "SELECT DeviceID, Host FROM Devices", 2),
              (std::vector<std::string>{"1|10.0.0.5"}));
}

TEST_P(EventImportTest, AFileWithoutTheExpectedHeaderIsRefusedWithMessage226) {
    // An empty file has no header at all. The second has the four columns without the server's
    // fields, which is what the export writes for an unknown device, so there is no server to
    // register.
    for (const std::string& content :
         {std::string(), std::string("TagID\tRecorded\tDirection\tFilterset\r\n"
                                     "E000000000000001\t2020-01-02 03:04:05\t+\t1\r\n")}) {
        testenv::WriteFile(importPath, content);
        messages.clear();
        transfer::ImportEvents(store, Hooks());
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[1].first, platform::MB_ICONERROR);
        EXPECT_EQ(messages[1].second, importPath + "\n" + res::LoadStr(res::str::WrongFileFormat));
        EXPECT_EQ(statisticsShown, 0);
        // The header is checked before the server is registered, so a refused file leaves no
        // device behind.
        EXPECT_TRUE(Rows(store, "SELECT Host FROM Devices", 1).empty());
    }
}

TEST_P(EventImportTest, SkippedLinesAreReportedAfterTheImport) {
    testenv::WriteFile(importPath,
                       kHeader + "zu kurz\r\n" + "E000000000000001\t2020-01-02 03:04:05\t+\t1\r\n");
    transfer::ImportEvents(store, Hooks());
    ASSERT_EQ(messages.size(), 2u);
    // Looks for the number of skipped lines, not the whole sentence, so the wording can change
    // without touching the test.
    EXPECT_NE(messages[1].second.find('1'), std::string::npos) << messages[1].second;
    EXPECT_EQ(statisticsShown, 1);
    EXPECT_EQ(EventRows(store).size(), 1u);
}

TEST_P(EventImportTest, AMissingFileBeepsAndIsNamedWithTheReason) {
    // The suffix leads to a name that does not exist, so opening it fails with ENOENT, whose
    // system text the message must contain.
    importPath += ".missing";
    transfer::ImportEvents(store, Hooks());
    EXPECT_EQ(beeps, 1);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].second.find(importPath), std::string::npos) << messages[1].second;
    EXPECT_NE(messages[1].second.find(platform::SystemErrorText(ENOENT)), std::string::npos)
        << messages[1].second;
    EXPECT_EQ(statisticsShown, 0);

    // Cancelling a dialog is a choice and not an error: the count of beeps stays at the 1 left by
    // the first run.
    cancelDialogs = true;
    transfer::ImportEvents(store, Hooks());
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(statisticsShown, 0);
}

// A folder, a device or a FIFO is no export file: refused before a byte is read (a device
// would be read without end, a FIFO would wait for a writer).
TEST_P(EventImportTest, AFolderDeviceOrFifoIsRefusedWithMessage226) {
    const std::string dir = testenv::MakeTempDir("not-regular");
    const std::string fifo = dir + "/fifo.txt";
    // Nobody opens the FIFO for writing, so an import that opened it in the usual blocking way
    // would hang here instead of failing an expectation.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {dir, std::string("/dev/zero"), fifo}) {
        SCOPED_TRACE(path);
        importPath = path;
        messages.clear();
        transfer::ImportEvents(store, Hooks());
        // Unlike the missing file, a path of the wrong kind is reported without a beep.
        EXPECT_EQ(beeps, 0);
        ASSERT_EQ(messages.size(), 2u) << "the warning, then message 226";
        EXPECT_EQ(messages[1].second, path + "\n" + res::LoadStr(res::str::WrongFileFormat));
        EXPECT_EQ(statisticsShown, 0);
    }
}

// Instead of storing every event under -1.
TEST_P(EventImportTest, AFailedRegistrationStopsTheImport) {
    dbtest::ErrorDialogRecorder dialogs;
    testenv::WriteFile(importPath, kHeader + "E000000000000001\t2020-01-02 03:04:05\t+\t1\r\n");
    // The events table keeps its name, so inserts would still succeed; just the registration of
    // the server fails.
    store.SetTableNames(store.EventsTable(), "NoSuchTable");
    transfer::ImportEvents(store, Hooks());
    // One database error is expected. A second would mean that the import went on after the failed
    // registration.
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(EventRows(store).empty());
    EXPECT_EQ(statisticsShown, 0);
}

TEST_P(EventImportTest, TheStatusBarShowsTheProgressNotEveryInsert) {
    std::string file = kHeader;
    // Exactly as many lines as one progress step, so the progress text is due once, at the last
    // line.
    for (long i = 1; i <= transfer::kProgressRows; ++i) {
        char line[64];
        // Pads the number to 16 hex digits, so 255 becomes 00000000000000FF. A line takes 42
        // characters and its terminating zero, which fits the 64 bytes.
        std::snprintf(line, sizeof line, "%016lX\t2020-01-02 03:04:05\t+\t1\r\n", i);
        file += line;
    }
    testenv::WriteFile(importPath, file);
    // The import registers its server in a transaction of its own, so its inserts run in
    // autocommit; to keep this short, the databases commit them without waiting for the
    // disk (SQLite3 also keeps its rollback journal in memory).
    if (IsPostgreSql()) {
        ASSERT_TRUE(store.Connection().Execute("SET synchronous_commit = off"));
    } else {
        ASSERT_TRUE(store.Connection().Execute("PRAGMA synchronous = OFF"));
        ASSERT_TRUE(store.Connection().Execute("PRAGMA journal_mode = MEMORY"));
    }
    transfer::ImportEvents(store, Hooks());
    EXPECT_EQ(Rows(store, "SELECT COUNT(*) FROM Events", 1),
              (std::vector<std::string>{std::to_string(transfer::kProgressRows)}));
    // A text set for every insert would make this list as long as the file.
    EXPECT_EQ(statusTexts, (std::vector<unsigned>{res::str::DatabaseAccess,
                                                  res::str::ImportProgress, res::str::Ready}));
}

INSTANTIATE_ON_EACH_DATABASE(EventImportTest);
