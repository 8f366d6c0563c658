// Registering a whole configuration in one pass: the table read once and matched in
// memory must give exactly the ids that one registration after the other would give.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/rfid_server.h"
#include "db/device_registration.h"
#include "db/event_store.h"
#include "odbc_test_sources.h"

using dbtest::ErrorDialogRecorder;
using dbtest::Server;

namespace {

class BatchRegistrationTest : public dbtest::OnEachDatabase {
protected:
    void SetUpDatabase() override {
        store.SetDataSourceNameReader([this] { return dataSource; });
    }

    void Run(const std::vector<std::string>& statements) {
        for (const std::string& statement : statements) {
            ASSERT_EQ(store.Connection().Execute(statement), 1) << statement;
        }
    }

    std::vector<std::string> Rows(const std::string& query, int columns) {
        return dbtest::QueryRows(store.Connection(), query, columns)
            .value_or(std::vector<std::string>{});
    }

    static std::vector<const RfidServer*> Pointers(const std::vector<RfidServer>& servers) {
        std::vector<const RfidServer*> list;
        for (const RfidServer& server : servers) {
            list.push_back(&server);
        }
        return list;
    }
    std::vector<int> RegisterAll(const std::vector<RfidServer>& servers) {
        return store.RegisterDevices(Pointers(servers));
    }
    DeviceRegistrationResult RegisterServers(const std::vector<RfidServer>& servers) {
        return store.RegisterServers(Pointers(servers));
    }

    CEventStore store;
};

} // namespace

// Rows that an earlier run, another recorder or a hand left behind: the host compared as
// exact text (case, trailing blanks and umlauts count), a second row of one server never looked
// at, a NULL DeviceID counting for no maximum; new ids continue after the largest.
TEST_P(BatchRegistrationTest, MatchesExistingRowsAsTheDatabaseComparesThem) {
    ASSERT_EQ(store.OpenDatabase(1), 1);
    Run({"INSERT INTO Devices VALUES (1, 'reader-a', 2683, 'b', 'Tor 1')",
         "INSERT INTO Devices VALUES (7, 'reader-b', 2683, 'd', 'Tor 2')",
         "INSERT INTO Devices VALUES (3, 'reader-a ', 2683, 'd', 'Blank')",
         "INSERT INTO Devices VALUES (4, 'READER-A', 2683, 'd', 'Gross')",
         "INSERT INTO Devices VALUES (9, 'reader-b', 2683, 'a', 'zweite Zeile')",
         "INSERT INTO Devices VALUES (NULL, 'ohne', 1, 'a', 'keine Nummer')",
         "INSERT INTO Devices VALUES (5, 'lager-süd', 2683, 'd', 'Tor Süd')"});
    ErrorDialogRecorder dialogs;
    const std::vector<RfidServer> servers = {
        Server("reader-a", 2683, "Haupteingang", 3), Server("10.0.0.1", 2683, "neu"),
        Server("reader-a", 2684, "anderer Port"),    Server("reader-b", 2683, "Tor 2", 2),
        Server("10.0.0.1", 2683, "zweimal", 1),      Server("reader-a ", 2683, "Blank", 2),
        Server("READER-A", 2683, "Gross", 2),        Server("lager-süd", 2683, "Tor Süd", 2),
    };
    EXPECT_EQ(RegisterAll(servers), (std::vector<int>{1, 10, 11, 7, 10, 3, 4, 5}));
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
    EXPECT_EQ(Rows("SELECT DeviceID, Host, Port, EventClass, Description FROM Devices WHERE "
                   "DeviceID IN (1, 7, 10, 11) ORDER BY DeviceID",
                   5),
              (std::vector<std::string>{"1|reader-a|2683|a|Haupteingang", "7|reader-b|2683|d|Tor 2",
                                        "10|10.0.0.1|2683|b|zweimal",
                                        "11|reader-a|2684|d|anderer Port"}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Devices", 1), std::vector<std::string>{"9"});
}

// More servers than one statement takes, in an empty table and then again: ids 1 to n,
// apostrophes stored as typed, and the second pass finds every row.
TEST_P(BatchRegistrationTest, ManyServersGetConsecutiveIdsAndKeepThemNextTime) {
    ASSERT_EQ(store.OpenDatabase(1), 1);
    const int count = static_cast<int>(2 * CDeviceRegistration::kInsertRows + 1);
    std::vector<RfidServer> servers;
    std::vector<int> expected;
    for (int n = 1; n <= count; ++n) {
        servers.push_back(Server("10.1." + std::to_string(n / 200) + "." + std::to_string(n % 200),
                                 2683, "Tor '" + std::to_string(n) + "'", n % 4));
        expected.push_back(n);
    }
    ErrorDialogRecorder dialogs;
    EXPECT_EQ(RegisterAll(servers), expected);
    EXPECT_EQ(RegisterAll(servers), expected);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
    EXPECT_EQ(Rows("SELECT COUNT(*), MIN(DeviceID), MAX(DeviceID) FROM Devices", 3),
              std::vector<std::string>{std::to_string(count) + "|1|" + std::to_string(count)});
    EXPECT_EQ(Rows("SELECT Description, EventClass FROM Devices WHERE DeviceID = 201", 2),
              std::vector<std::string>{"Tor '201'|b"});
}

// A row that holds what the configuration says is not written again; one that differs
// is brought up to date.
TEST_P(BatchRegistrationTest, RewritesOnlyTheRowsThatDiffer) {
    ASSERT_EQ(store.OpenDatabase(1), 1);
    if (IsPostgreSql()) {
        Run({"CREATE TABLE Written (DeviceID INT)",
             "CREATE FUNCTION note_written() RETURNS trigger AS $$ BEGIN INSERT INTO Written "
             "VALUES (NEW.DeviceID); RETURN NEW; END $$ LANGUAGE plpgsql",
             "CREATE TRIGGER written AFTER UPDATE ON Devices FOR EACH ROW EXECUTE FUNCTION "
             "note_written()"});
    } else {
        Run({"CREATE TABLE Written (DeviceID INT)",
             "CREATE TRIGGER written AFTER UPDATE ON Devices BEGIN INSERT INTO Written VALUES "
             "(NEW.DeviceID); END"});
    }
    const std::vector<RfidServer> first = {Server("a", 1, "Tor 1", 1), Server("b", 1, "Tor 2", 2),
                                           Server("c", 1, "", 0)};
    ASSERT_EQ(RegisterAll(first), (std::vector<int>{1, 2, 3}));
    const std::vector<RfidServer> second = {Server("a", 1, "Tor 1", 1), Server("b", 1, "Tor 2", 3),
                                            Server("c", 1, "", 0), Server("a", 1, "Tor 1!", 1)};
    ErrorDialogRecorder dialogs;
    EXPECT_EQ(RegisterAll(second), (std::vector<int>{1, 2, 3, 1}));
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
    EXPECT_EQ(Rows("SELECT DeviceID FROM Written ORDER BY DeviceID", 1),
              (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Rows("SELECT Description, EventClass FROM Devices ORDER BY DeviceID", 2),
              (std::vector<std::string>{"Tor 1!|b", "Tor 2|a", "|"}));
}

// A new row breaks a rule of the table: only its server goes without an id and is
// listed with the database's message, shown once; the others, before and after it, get
// consecutive ids as if it had not been configured.
TEST_P(BatchRegistrationTest, RowTheTableRefusesCostsOnlyItsServerItsId) {
    ASSERT_EQ(store.OpenDatabase(1), 1);
    Run({"DROP TABLE Devices",
         "CREATE TABLE Devices (DeviceID INT, Host VARCHAR( 64 ), Port INT, EventClass CHAR( 1 ), "
         "Description VARCHAR( 80 ), CHECK (Port < 60000))",
         "INSERT INTO Devices VALUES (5, 'alt', 1, 'd', '')"});
    ErrorDialogRecorder dialogs;
    const std::vector<RfidServer> servers = {Server("neu", 1), Server("alt", 1, ""),
                                             Server("neu", 60001), Server("neu", 2),
                                             Server("neu", 60001, "zweimal")};
    const DeviceRegistrationResult result = RegisterServers(servers);
    EXPECT_EQ(result.ids, (std::vector<int>{6, 5, -1, 7, -1}));
    ASSERT_EQ(result.refused.size(), 1u);
    EXPECT_EQ(result.refused[0].host, "neu");
    EXPECT_EQ(result.refused[0].port, 60001);
    EXPECT_NE(result.refused[0].reason, "");
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{result.refused[0].reason});
    EXPECT_EQ(Rows("SELECT DeviceID, Host, Port FROM Devices ORDER BY DeviceID", 3),
              (std::vector<std::string>{"5|alt|1", "6|neu|1", "7|neu|2"}));
    EXPECT_EQ(store.Connection().IsAutoCommit(), true);
}

// Hosts and comments longer than their columns, in the first and the second statement of
// new rows: PostgreSQL refuses them (the servers are listed, the others keep consecutive
// ids), SQLite3 stores them as sent. A host of 64 two-byte letters fits both.
TEST_P(BatchRegistrationTest, OverlongHostOrCommentCostsOnlyItsServerItsId) {
    ASSERT_EQ(store.OpenDatabase(1), 1);
    std::string umlauts;
    for (int n = 0; n < 64; ++n) {
        umlauts += "\xc3\xbc";
    }
    const std::string longHost(65, 'h');
    const std::string longComment(81, 'c');
    const std::size_t count = CDeviceRegistration::kInsertRows + 10;
    const std::size_t badHost = 3;
    const std::size_t badComment = CDeviceRegistration::kInsertRows + 2;
    std::vector<RfidServer> servers;
    for (std::size_t n = 0; n < count; ++n) {
        servers.push_back(Server("10.2.0." + std::to_string(n), 2683, "Tor"));
    }
    servers[badHost].host = longHost;
    servers[badComment].comment = longComment;
    servers.push_back(Server(umlauts, 2683, "Umlaute"));
    ErrorDialogRecorder dialogs;
    const DeviceRegistrationResult result = RegisterServers(servers);

    std::vector<int> expected;
    int next = 1;
    for (std::size_t n = 0; n < servers.size(); ++n) {
        const bool refused = IsPostgreSql() && (n == badHost || n == badComment);
        expected.push_back(refused ? -1 : next++);
    }
    EXPECT_EQ(result.ids, expected);
    if (IsPostgreSql()) {
        ASSERT_EQ(result.refused.size(), 2u);
        EXPECT_EQ(result.refused[0].host, longHost);
        EXPECT_EQ(result.refused[1].host, servers[badComment].host);
        EXPECT_EQ(result.refused[1].port, 2683);
        EXPECT_NE(result.refused[1].reason.find("too long"), std::string::npos)
            << result.refused[1].reason;
        EXPECT_EQ(dialogs.messages.size(), 1u);
    } else {
        EXPECT_TRUE(result.refused.empty());
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
    }
    EXPECT_EQ(Rows("SELECT COUNT(*), MAX(DeviceID) FROM Devices", 2),
              std::vector<std::string>{std::to_string(next - 1) + "|" + std::to_string(next - 1)});
    EXPECT_EQ(Rows("SELECT DeviceID FROM Devices WHERE Description = 'Umlaute'", 1),
              std::vector<std::string>{std::to_string(next - 1)});
    // The next start finds every row it stored and refuses the same servers again.
    dialogs.messages.clear();
    const DeviceRegistrationResult again = RegisterServers(servers);
    EXPECT_EQ(again.ids, expected);
    EXPECT_EQ(again.refused.size(), result.refused.size());
}

// A table that cannot be read: every server gets -1 after one dialog.
TEST_P(BatchRegistrationTest, UnreadableTableGivesMinusOneForAllAfterOneDialog) {
    ASSERT_EQ(store.OpenDatabase(1), 1);
    Run({"DROP TABLE Devices",
         "CREATE TABLE Devices (DeviceID INT, Host VARCHAR( 64 ), Port INT)"});
    ErrorDialogRecorder dialogs;
    EXPECT_EQ(RegisterAll({Server("a", 1), Server("b", 1)}), (std::vector<int>{-1, -1}));
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

// A stop asked for (the program is about to end) at the first question, or between the
// INSERTs of the new rows: the pass is rolled back without a dialog, the servers found
// keep their ids, and autocommit is on again.
TEST_P(BatchRegistrationTest, StopRequestEndsThePassRolledBackWithoutADialog) {
    const struct {
        const char* name;
        int stopAtQuestion;
        bool foundKeepIds;
    } cases[] = {{"before it begins", 1, false}, {"between inserts", 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_EQ(store.OpenDatabase(1), 1);
        Run({"INSERT INTO Devices VALUES (4, 'alt', 1, 'd', '')"});
        int questions = 0;
        store.SetStopRequest([&] { return ++questions >= c.stopAtQuestion; });
        std::vector<RfidServer> servers = {Server("alt", 1)};
        for (int n = 0; n < static_cast<int>(2 * CDeviceRegistration::kInsertRows); ++n) {
            servers.push_back(Server("neu", static_cast<std::uint16_t>(n + 1)));
        }
        ErrorDialogRecorder dialogs;
        const std::vector<int> ids = RegisterAll(servers);
        EXPECT_EQ(questions, c.stopAtQuestion) << "asked again after the stop";
        EXPECT_EQ(ids.front(), c.foundKeepIds ? 4 : -1);
        EXPECT_EQ(std::count(ids.begin() + 1, ids.end(), -1),
                  static_cast<long>(servers.size() - 1));
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
        EXPECT_TRUE(store.Connection().IsAutoCommit());
        store.SetStopRequest(nullptr);
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM Devices", 1), std::vector<std::string>{"1"});
        store.Connection().Close();
    }
}

INSTANTIATE_ON_EACH_DATABASE(BatchRegistrationTest);
