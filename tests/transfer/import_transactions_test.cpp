// The import's transactions: a line whose event the database refuses is reported alone
// with the lines before it kept, a cancel ends the import after the transaction under way,
// progress comes between transactions, and one import asks for the login once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

#include "config/ostrel_doc.h"
#include "db/database_statistics.h"
#include "res/strings.h"
#include "test_environment.h"
#include "transfer/event_import.h"
#include "transfer_fixture.h"

using namespace transfertest;

namespace {

const std::string kHeader = "TagID\tRecorded\tDirection\tFilterset\tTor\t10.0.0.5\t2690\tb\r\n";

// The line of event number (from 1): its TagID is the number in hexadecimal.
std::string EventLine(long number) {
    char line[64];
    std::snprintf(line, sizeof line, "%016lX\t2020-01-02 03:04:05\t+\t1\r\n", number);
    return line;
}

std::string ImportFile(long events) {
    std::string file = kHeader;
    for (long i = 1; i <= events; ++i) {
        file += EventLine(i);
    }
    return file;
}

// A progress window whose "Abbrechen" is pressed once stored events have reached
// cancelAt (never when 0).
class CancellingWindow : public transfer::CImportProgressWindow {
public:
    CancellingWindow(std::vector<transfer::ImportProgress>& seen, long cancelAt)
        : seen(seen), cancelAt(cancelAt) {}
    void Show(const transfer::ImportProgress& progress) override {
        seen.push_back(progress);
        if (cancelAt > 0 && progress.stored >= cancelAt) {
            cancel = true;
        }
    }
    const std::atomic<bool>& CancelFlag() const override { return cancel; }

private:
    std::vector<transfer::ImportProgress>& seen;
    long cancelAt;
    std::atomic<bool> cancel{false};
};

// A progress window during which recording reconnects the store once.
class ReconnectingWindow : public transfer::CImportProgressWindow {
public:
    ReconnectingWindow(COdbcConnection& connection, std::string connectionString)
        : connection(connection), connectionString(std::move(connectionString)) {}
    void Show(const transfer::ImportProgress& progress) override {
        if (progress.stored > 0 && !reconnected) {
            reconnected = true;
            EXPECT_EQ(connection.DriverConnect(connectionString), 1);
        }
    }
    const std::atomic<bool>& CancelFlag() const override { return cancel; }

private:
    COdbcConnection& connection;
    std::string connectionString;
    bool reconnected = false;
    std::atomic<bool> cancel{false};
};

class ImportTransactionsTest : public TransferTest {
protected:
    void SetUpDatabase() override {
        TransferTest::SetUpDatabase();
        // Rows written one by one commit each; the databases need not wait for the disk.
        if (IsPostgreSql()) {
            ASSERT_TRUE(store.Connection().Execute("SET synchronous_commit = off"));
        } else {
            ASSERT_TRUE(store.Connection().Execute("PRAGMA synchronous = OFF"));
        }
    }

    // Makes the database refuse the event with TagID number.
    void Refuse(long number) {
        char tagId[17];
        std::snprintf(tagId, sizeof tagId, "%016lX", number);
        const std::string id(tagId);
        Run(IsPostgreSql()
                ? "ALTER TABLE Events ADD CONSTRAINT refuse CHECK (TagID <> '" + id + "')"
                : "CREATE TRIGGER refuse BEFORE INSERT ON Events WHEN NEW.TagID='" + id +
                      "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }

    void Run(const std::string& statement) {
        ASSERT_EQ(store.Connection().Execute(statement), 1) << statement;
    }

    long StoredCount() {
        const auto rows = Rows(store, "SELECT COUNT(*) FROM Events", 1);
        return rows.empty() ? -1 : std::atol(rows[0].c_str());
    }

    transfer::TransferHooks HooksWithWindow(long cancelAt) {
        transfer::TransferHooks hooks = Hooks();
        hooks.openImportProgress = [this, cancelAt] {
            return std::make_unique<CancellingWindow>(progress, cancelAt);
        };
        return hooks;
    }

    std::vector<transfer::ImportProgress> progress;
};

} // namespace

// In the first transaction and in a later one: the transaction is rolled back and its
// events written one by one, so the events before the refused line are stored, the
// refused line is the one reported (one error dialog), and reading ends there.
TEST_P(ImportTransactionsTest, ARefusedLineIsReportedAloneAndTheLinesBeforeItStay) {
    const struct {
        long events;
        long refused;
    } cases[] = {{5, 3}, {static_cast<long>(transfer::kImportTransactionRows) + 500, 1200}};
    for (const auto& c : cases) {
        store.Connection().Execute("DELETE FROM Events"); // no rows the first time: SQL_NO_DATA
        Refuse(c.refused);
        testenv::WriteFile(importPath, ImportFile(c.events));
        dbtest::ErrorDialogRecorder dialogs;
        const transfer::ImportResult result = transfer::ReadEventImport(store, importPath);
        EXPECT_TRUE(result.insertFailed) << c.refused;
        EXPECT_EQ(result.failedLine, c.refused + 1) << "the header is line 1";
        EXPECT_EQ(result.stored, c.refused - 1);
        EXPECT_EQ(StoredCount(), c.refused - 1);
        EXPECT_EQ(dialogs.messages.size(), 1u) << "the refused line's error dialog alone";
        Run(IsPostgreSql() ? "ALTER TABLE Events DROP CONSTRAINT refuse" : "DROP TRIGGER refuse");
    }
}

TEST_P(ImportTransactionsTest, TheCommandNamesTheRefusedLineAfterItsErrorDialog) {
    Refuse(3);
    testenv::WriteFile(importPath, ImportFile(5));
    dbtest::ErrorDialogRecorder dialogs;
    transfer::ImportEvents(store, Hooks());
    EXPECT_EQ(dialogs.messages.size(), 1u);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], std::pair(platform::MB_ICONWARNING,
                                     std::string("Das Ereignis in Zeile 4 der Datei wurde nicht "
                                                 "gespeichert; der Import endete dort. 2 "
                                                 "Ereignisse wurden gespeichert.")));
    EXPECT_EQ(statisticsShown, 1);
}

TEST_P(ImportTransactionsTest, ProgressComesBeforeTheFirstLineAndAfterEveryTransaction) {
    const long events = 2 * static_cast<long>(transfer::kImportTransactionRows) + 500;
    testenv::WriteFile(importPath, ImportFile(events) + "kein Ereignis\r\n");
    const std::string bytes = testenv::ReadFile(importPath);
    std::vector<transfer::ImportProgress> seen;
    transfer::ImportControl control;
    control.progress = [&](const transfer::ImportProgress& p) {
        seen.push_back(p);
        EXPECT_TRUE(store.Connection().IsAutoCommit()) << "no transaction is open";
    };
    const transfer::ImportResult result = transfer::ReadEventImport(store, importPath, control);
    EXPECT_EQ(result.stored, events);
    ASSERT_EQ(seen.size(), 4u);
    const long stored[] = {0, 1000, 2000, events};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].stored, stored[i]) << i;
        EXPECT_EQ(seen[i].fileBytes, static_cast<std::int64_t>(bytes.size()));
        EXPECT_LE(seen[i].bytesRead, seen[i].fileBytes);
    }
    EXPECT_LT(seen[0].bytesRead, seen[1].bytesRead);
    EXPECT_EQ(seen.back().bytesRead, seen.back().fileBytes);
    EXPECT_EQ(seen.back().skipped, 1);
}

// While the progress window lets the event loop run, recording stores its events on the
// same connection: between two transactions, so such an event is committed on its own and
// stays when a later transaction of the import is rolled back.
TEST_P(ImportTransactionsTest, AnEventRecordedBetweenTransactionsSurvivesALaterRollback) {
    const long rows = static_cast<long>(transfer::kImportTransactionRows);
    Refuse(rows + 10);
    testenv::WriteFile(importPath, ImportFile(2 * rows));
    const int recorder = store.RegisterDevice(Server("10.0.0.7", 2683));
    dbtest::ErrorDialogRecorder dialogs;
    transfer::ImportControl control;
    int recorded = 0;
    control.progress = [&](const transfer::ImportProgress& p) {
        if (p.stored == rows && recorded++ == 0) {
            const TagEvent event = Event(0x77, 24, 5, 17, 12, 0, 0);
            EXPECT_EQ(store.InsertEvent(recorder, &event), 1);
        }
    };
    const transfer::ImportResult result = transfer::ReadEventImport(store, importPath, control);
    EXPECT_EQ(result.failedLine, rows + 11);
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(
        Rows(store, "SELECT COUNT(*) FROM Events WHERE DeviceID=" + std::to_string(recorder), 1),
        (std::vector<std::string>{"1"}));
    EXPECT_EQ(StoredCount(), rows + 9 + 1);
}

// Recording that reconnects after an outage while the import runs connects the store
// anew: that connection is recording's, and the end of the import leaves it open.
TEST_P(ImportTransactionsTest, AConnectionMadeAnewMeanwhileStaysOpen) {
    const long rows = static_cast<long>(transfer::kImportTransactionRows);
    testenv::WriteFile(importPath, ImportFile(2 * rows));
    store.Connection().Close();
    transfer::TransferHooks hooks = Hooks();
    hooks.openImportProgress = [this] {
        return std::make_unique<ReconnectingWindow>(store.Connection(), "DSN=" + dataSource);
    };
    transfer::ImportEvents(store, hooks);
    EXPECT_EQ(store.Connection().IsConnected(), 1);
    EXPECT_EQ(StoredCount(), 2 * rows) << "the import goes on on the new connection";
}

// "Abbrechen" pressed while the second transaction is written: that one is finished, no
// further line is read, and the message says how many events were stored.
TEST_P(ImportTransactionsTest, ACancelEndsTheImportAfterTheTransactionUnderWay) {
    const long rows = static_cast<long>(transfer::kImportTransactionRows);
    testenv::WriteFile(importPath, ImportFile(3 * rows + 1));
    transfer::ImportEvents(store, HooksWithWindow(1));
    EXPECT_EQ(StoredCount(), rows);
    ASSERT_EQ(messages.size(), 2u);
    char expected[256];
    std::snprintf(expected, sizeof expected, res::LoadStr(res::str::ImportCancelled).c_str(),
                  static_cast<int>(rows));
    EXPECT_EQ(messages[1].second.find(expected), 0u) << messages[1].second;
    EXPECT_EQ(messages[1].first, platform::MB_ICONINFORMATION) << "the user's own cancel";
    EXPECT_EQ(statisticsShown, 1) << "the statistics follow as after a whole file";
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().stored, rows);
}

TEST_P(ImportTransactionsTest, AWholeFileWithTheWindowEndsWithoutAMessage) {
    testenv::WriteFile(importPath, ImportFile(10));
    transfer::ImportEvents(store, HooksWithWindow(0));
    EXPECT_EQ(StoredCount(), 10);
    EXPECT_EQ(messages.size(), 1u) << "the warning alone";
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress.back().stored, 10);
}

// The statistics that follow the import run on its connection: posted for later, they
// would find it closed and connect again, with a second login dialog.
TEST_P(ImportTransactionsTest, OneImportAsksForTheLoginOnce) {
    testenv::WriteFile(importPath, ImportFile(3));
    int logins = 0;
    store.Settings().quickConnect = 0;
    EventStoreHooks storeHooks = store.Hooks();
    storeHooks.runLoginDialog = [&logins](std::string&, std::string&, bool) {
        ++logins;
        return platform::IDOK;
    };
    store.SetHooks(std::move(storeHooks));
    store.Connection().Close();
    COstrelDoc document;
    std::vector<RfidServer*> listed;
    db::StatisticsRows rows;
    rows.deselectAll = [] {};
    rows.appendSelectedRow = [&listed](RfidServer* server) { listed.push_back(server); };
    rows.rowCount = [&listed] { return static_cast<int>(listed.size()); };
    rows.serverAt = [&listed](int row) { return listed[static_cast<std::size_t>(row)]; };
    rows.setStatusCell = [](int, const std::string&) {};
    transfer::TransferHooks hooks = Hooks();
    bool statisticsConnected = false;
    hooks.showStatistics = [&] {
        statisticsConnected = store.Connection().IsConnected() != 0;
        db::RunDatabaseStatistics(store, document, rows);
    };
    transfer::ImportEvents(store, hooks);
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(statisticsConnected);
    EXPECT_EQ(store.Connection().IsConnected(), 0) << "closed after the statistics";
    store.Settings().quickConnect = 1;
    Open(store, dataSource);
    EXPECT_EQ(StoredCount(), 3);
}

INSTANTIATE_ON_EACH_DATABASE(ImportTransactionsTest);
