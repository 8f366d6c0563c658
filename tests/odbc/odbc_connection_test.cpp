/*
 * Drives a COdbcConnection through connecting, running statements, fetching, transactions and
 * failing, on real data sources. The TEST_P cases begin on a connection that the fixture has
 * already opened; the TEST cases at the end build their own, to look at closed, refused and
 * repeated connects. Calls answer 1 for success and 0 for failure or for the end of the rows, so
 * the tests also look at the recorded dialogs, the SQLSTATE and userCancelled to tell these apart.
 * An ErrorDialogRecorder has to exist before the call whose message it is to catch.
 */
#include <QString>
#include <gtest/gtest.h>

#include <string>

#include "odbc/odbc_connection.h"
#include "odbc_test_sources.h"

using dbtest::ErrorDialogRecorder;

namespace {

class OdbcConnectionTest : public dbtest::OnEachDatabase {
protected:
    // dataSource belongs to the base fixture and has to be set by the time this runs; the cancel
    // test uses it again to reconnect.
    void SetUpDatabase() override { ASSERT_EQ(connection.DriverConnect("DSN=" + dataSource), 1); }

    COdbcConnection connection;
};

// Counts the places where part begins in text. The search goes on one character after each hit, so
// overlapping hits count too: "aa" is found twice in "aaa". For a line break this makes no
// difference: "a\r\nb\r\nc" gives 2, one less than the pieces it joins.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

} // namespace

TEST_P(OdbcConnectionTest, ReadsNullAsEmptyAndFixedWidthTextWithoutItsPadding) {
    ErrorDialogRecorder dialogs;
    // PostgreSQL fills CHAR values up with blanks, so 'abcd' comes back with 12 of them behind it,
    // while SQLite keeps the text as inserted. Both must read the same. The single blank in c1 is
    // padding by the same rule and reads as empty, just like the NULL in v.
    ASSERT_EQ(connection.Execute("CREATE TABLE t (c16 CHAR( 16 ), c1 CHAR( 1 ), v VARCHAR( 20 ))"),
              1);
    ASSERT_EQ(connection.Execute("INSERT INTO t (c16, c1, v) VALUES ('abcd', ' ', NULL)"), 1);
    ASSERT_EQ(connection.Execute("SELECT c16, c1, v FROM t"), 1);
    ASSERT_EQ(connection.Fetch(), 1);
    EXPECT_EQ(connection.GetColumnText(1), "abcd");
    EXPECT_EQ(connection.GetColumnText(2), "");
    EXPECT_EQ(connection.GetColumnText(3), "");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_P(OdbcConnectionTest, ColumnReadTwiceInOneRowGivesTheSameText) {
    ASSERT_EQ(connection.Execute("CREATE TABLE t (a VARCHAR( 20 ), b VARCHAR( 20 ))"), 1);
    ASSERT_EQ(connection.Execute("INSERT INTO t (a, b) VALUES ('first', 'second')"), 1);
    ASSERT_EQ(connection.Execute("SELECT a, b FROM t"), 1);
    ASSERT_EQ(connection.Fetch(), 1);
    // The later column is read first on purpose: callers may ask for columns in any order, and
    // going back to column 1 must not lose the value of column 2.
    EXPECT_EQ(connection.GetColumnText(2), "second");
    EXPECT_EQ(connection.GetColumnText(1), "first");
    // A driver hands each value out once; the second read must come from the cache.
    EXPECT_EQ(connection.GetColumnText(2), "second");
}

TEST_P(OdbcConnectionTest, ValueLongerThanTheBufferArrivesCut) {
    ASSERT_EQ(connection.Execute("CREATE TABLE t (v VARCHAR( 10000 ))"), 1);
    // 9000 characters fit the column, so the database stores them whole and the cut happens on
    // reading: 8191 arrive, the last 809 are dropped, and the fetch still counts as successful.
    const std::string longText(9000, 'q');
    ASSERT_EQ(connection.Execute("INSERT INTO t (v) VALUES ('" + longText + "')"), 1);
    ASSERT_EQ(connection.Execute("SELECT v FROM t"), 1);
    ASSERT_EQ(connection.Fetch(), 1);
    EXPECT_EQ(connection.GetColumnText(1), std::string(8191, 'q'));
}

TEST_P(OdbcConnectionTest, FetchAfterTheLastRowReturnsZeroWithoutADialog) {
    ErrorDialogRecorder dialogs;
    ASSERT_EQ(connection.Execute("CREATE TABLE t (n INT)"), 1);
    ASSERT_EQ(connection.Execute("INSERT INTO t (n) VALUES (7)"), 1);
    ASSERT_EQ(connection.Execute("SELECT n FROM t"), 1);
    EXPECT_EQ(connection.Fetch(), 1);
    EXPECT_EQ(connection.GetColumnText(1), "7");
    // Zero alone could also mean a failure; the empty dialog list at the end shows that it was the
    // plain end of the rows. Asking again past the end is allowed and gives the same answer.
    EXPECT_EQ(connection.Fetch(), 0);
    EXPECT_EQ(connection.Fetch(), 0);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_P(OdbcConnectionTest, FailedStatementShowsTheDriverMessageAndKeepsTheConnection) {
    ErrorDialogRecorder dialogs;
    EXPECT_EQ(connection.Execute("SELECT * FROM NoSuchTable"), 0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const QString message = QString::fromStdString(dialogs.messages[0]);
    // PostgreSQL folds unquoted names to lower case and SQLite repeats them as typed, hence the
    // comparison without case.
    EXPECT_TRUE(message.contains("nosuchtable", Qt::CaseInsensitive)) << dialogs.messages[0];
    EXPECT_EQ(connection.IsConnected(), 1);
    EXPECT_EQ(connection.Execute("CREATE TABLE t (n INT)"), 1);
}

TEST_P(OdbcConnectionTest, SuppressedErrorsShowNothing) {
    // The recorder would answer with Cancel if it were asked, so userCancelled staying 0 shows
    // that no dialog was raised, not merely that no text was kept.
    ErrorDialogRecorder dialogs(platform::IDCANCEL);
    connection.suppressErrors = 1;
    EXPECT_EQ(connection.Execute("SELECT * FROM NoSuchTable"), 0);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(connection.userCancelled, 0);
}

TEST_P(OdbcConnectionTest, FailureLeavesItsSqlStateUntilTheNextCallSucceeds) {
    ErrorDialogRecorder dialogs;
    connection.suppressErrors = 1;
    EXPECT_EQ(connection.Execute("SELECT * FROM NoSuchTable"), 0);
    // The code itself differs between drivers; a SQLSTATE has five characters with each of them.
    // Suppressing the dialog does not suppress the state.
    EXPECT_EQ(connection.LastSqlState().size(), 5u) << connection.LastSqlState();
    EXPECT_EQ(connection.Execute("CREATE TABLE t (n INT)"), 1);
    EXPECT_EQ(connection.LastSqlState(), "");
}

TEST_P(OdbcConnectionTest, RolledBackTransactionLeavesNoRowAndAutocommitReturns) {
    ASSERT_EQ(connection.Execute("CREATE TABLE t (n INT)"), 1);
    // Switched off only after the table exists: in PostgreSQL a CREATE TABLE inside the
    // transaction would be rolled back with the row.
    ASSERT_EQ(connection.SetAutoCommit(false), 1);
    ASSERT_EQ(connection.Execute("INSERT INTO t (n) VALUES (1)"), 1);
    // False rolls back, true commits. Neither needs a begin afterwards: the next INSERT opens the
    // next transaction by itself, so row 1 vanishes and row 2 stays.
    ASSERT_EQ(connection.EndTransaction(false), 1);
    ASSERT_EQ(connection.Execute("INSERT INTO t (n) VALUES (2)"), 1);
    ASSERT_EQ(connection.EndTransaction(true), 1);
    ASSERT_EQ(connection.SetAutoCommit(true), 1);
    ASSERT_EQ(connection.Execute("SELECT n FROM t"), 1);
    ASSERT_EQ(connection.Fetch(), 1);
    EXPECT_EQ(connection.GetColumnText(1), "2");
    EXPECT_EQ(connection.Fetch(), 0);
}

TEST_P(OdbcConnectionTest, CancelledDialogIsRememberedUntilTheNextConnect) {
    {
        // The recorder lives only for this block; what follows must succeed without any dialog.
        ErrorDialogRecorder dialogs(platform::IDCANCEL);
        EXPECT_EQ(connection.Execute("SELECT * FROM NoSuchTable"), 0);
    }
    EXPECT_EQ(connection.userCancelled, 1);
    ASSERT_EQ(connection.Execute("CREATE TABLE t (n INT)"), 1);
    ASSERT_EQ(connection.Execute("INSERT INTO t (n) VALUES (1)"), 1);
    ASSERT_EQ(connection.Execute("SELECT n FROM t"), 1);
    EXPECT_EQ(connection.Fetch(), 1);
    // Successful statements and fetches do not clear the flag, so a caller can run several and ask
    // once at the end. Only the new connect below resets it.
    EXPECT_EQ(connection.userCancelled, 1);
    ASSERT_EQ(connection.DriverConnect("DSN=" + dataSource), 1);
    EXPECT_EQ(connection.userCancelled, 0);
}

TEST_P(OdbcConnectionTest, ListTablesNamesEachTableInColumnThree) {
    ASSERT_EQ(connection.Execute("CREATE TABLE Alpha (n INT)"), 1);
    ASSERT_EQ(connection.ListTables(), 1);
    std::vector<std::string> names;
    while (connection.Fetch()) {
        names.push_back(connection.GetColumnText(3));
    }
    // One name only: the list leaves out the database's own system tables. Its case depends on the
    // database, as PostgreSQL stores Alpha as alpha.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0] == "Alpha" || names[0] == "alpha") << names[0];
}

// A driver message longer than the 512-byte diagnostic buffer still reaches the dialog:
// PostgreSQL hands it out in records of 511 characters (three here, joined); SQLite keeps
// 512 characters of it in one record, which is read again with room for all of them.
TEST_P(OdbcConnectionTest, LongDriverMessageReachesTheDialog) {
    ErrorDialogRecorder dialogs;
    const std::string marker(1200, 'y');
    // Both statements make the driver repeat the 1200 characters in its message: PostgreSQL by
    // raising them as an exception, SQLite by naming them as a table that does not exist.
    const std::string failing = IsPostgreSql()
                                    ? "DO $$BEGIN RAISE EXCEPTION '%', repeat('y', 1200); END$$"
                                    : "SELECT * FROM " + marker;
    EXPECT_EQ(connection.Execute(failing), 0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const std::string& text = dialogs.messages[0];
    EXPECT_NE(text.back(), '\n');
    if (IsPostgreSql()) {
        EXPECT_EQ(Count(text, "\r\n"), 2u) << "three records, joined";
        std::string joined = text;
        // A record may end in the middle of the marker, so the line breaks are taken out before it
        // is searched for.
        for (auto at = joined.find("\r\n"); at != std::string::npos; at = joined.find("\r\n")) {
            joined.erase(at, 2);
        }
        EXPECT_NE(joined.find(marker), std::string::npos);
    } else {
        // The prefix takes 23 of the 512 characters, which leaves 489 of the 1200 y's.
        EXPECT_EQ(text.size(), 512u);
        EXPECT_EQ(text.rfind("[SQLite]no such table: yyy", 0), 0u) << text;
    }
}

// Parameterised tests run only once they are instantiated with their databases.
INSTANTIATE_ON_EACH_DATABASE(OdbcConnectionTest);

// Without a connection each call gives its neutral value (0, an empty text or a null handle) and
// raises no dialog. Close is allowed on a connection that was never opened.
TEST(OdbcConnection, ClosedConnectionFailsSilently) {
    ErrorDialogRecorder dialogs;
    COdbcConnection connection;
    EXPECT_EQ(connection.IsConnected(), 0);
    EXPECT_EQ(connection.Execute("SELECT 1"), 0);
    EXPECT_EQ(connection.ListTables(), 0);
    EXPECT_EQ(connection.Fetch(), 0);
    EXPECT_EQ(connection.GetColumnText(1), "");
    EXPECT_EQ(connection.GetStatementHandle(), nullptr);
    connection.Close();
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST(OdbcConnection, MissingDataSourceFailsWithTheDriverManagersMessage) {
    ErrorDialogRecorder dialogs;
    COdbcConnection connection;
    EXPECT_EQ(connection.DriverConnect("DSN=No Such Source"), 0);
    // Connect takes the bare name, DriverConnect a connection string; each failure raises one
    // dialog of its own.
    EXPECT_EQ(connection.Connect("No Such Source"), 0);
    EXPECT_EQ(connection.IsConnected(), 0);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_NE(dialogs.messages[0].find("Data source name not found"), std::string::npos)
        << dialogs.messages[0];
}

TEST(OdbcConnection, FailedConnectClosesTheConnectionThatWasOpen) {
    ErrorDialogRecorder dialogs;
    COdbcConnection connection;
    ASSERT_EQ(connection.DriverConnect("DSN=" + dbtest::AddSqliteDataSource()), 1);
    EXPECT_EQ(connection.DriverConnect("DSN=No Such Source"), 0);
    EXPECT_EQ(connection.IsConnected(), 0);
    EXPECT_EQ(connection.Execute("SELECT 1"), 0);
    // Only the refused connect is reported; the statement after it fails silently, as on any
    // closed connection.
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

// The user name (and with it the password) reaches the driver only when it is set.
TEST(OdbcConnection, ConnectPassesUserAndPasswordOnlyWithAUserName) {
    const auto server = dbtest::PgFromEnvironment();
    if (!server) {
        GTEST_SKIP() << "VELTRANA_PG_PORT is not set";
    }
    const std::string source = dbtest::AddPgDataSource(*server);
    ErrorDialogRecorder dialogs;
    COdbcConnection connection;
    connection.SetPassword("not used without a user name");
    EXPECT_EQ(connection.Connect(source), 1) << "the data source's own user";
    connection.SetUserName("no_such_role");
    // The server's message naming this role proves that the user name set here replaced the data
    // source's own.
    EXPECT_EQ(connection.Connect(source), 0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find("no_such_role"), std::string::npos) << dialogs.messages[0];
    connection.SetUserName(server->user);
    // A refused connect leaves the object usable for another try.
    EXPECT_EQ(connection.Connect(source), 1);
}
