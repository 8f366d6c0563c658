/*
 * Checks how driver attributes become a connection string, and how a connection attempt ends when
 * it succeeds, fails, times out or is abandoned. The parameterized cases compare the built text
 * and the refused keyword. The tests after them call db::TestConnection, which returns its result
 * directly, against SQLite files, a silent socket and a PostgreSQL server with a password. The
 * last test uses db::CConnectionTestRun instead, whose result comes through a callback, so it has
 * to turn the Qt event loop before it looks at the outcome.
 */
#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "datasource/connection_test.h"
#include "event_loop_wait.h"
#include "loopback_address.h"
#include "odbc_test_sources.h"
#include "password_pg_server.h"
#include "test_environment.h"

namespace {

// In the rows below exactly one of expected and refusedKeyword is filled. The test compares both,
// so a refusal that still handed back part of a string would fail too.
struct ConnectionStringCase {
    const char* what;
    std::string driver;
    db::DataSourceAttributes attributes;
    std::string expected;       // empty when refused
    std::string refusedKeyword; // empty when built
};

class ConnectionStringTest : public ::testing::TestWithParam<ConnectionStringCase> {};

TEST_P(ConnectionStringTest, QuotesWhereTheDriverReadsBracesAndRefusesWhereItDoesNot) {
    const ConnectionStringCase& c = GetParam();
    const db::ConnectionString built = db::MakeConnectionString(c.driver, c.attributes);
    EXPECT_EQ(built.text, c.expected) << c.what;
    EXPECT_EQ(built.refusedKeyword, c.refusedKeyword) << c.what;
}

// Inside braces a closing brace is doubled: the driver "Other Driver}" becomes {Other Driver}}},
// where two braces stand for the one in the name and the third ends the value. The value " a;b "
// is braced and keeps its outer spaces, while "x" stays bare. In the last row five of the six
// attributes are dropped without a refusal, and the lower-case "driver" shows that its spelling
// does not matter.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionStringTest,
    ::testing::Values(
        ConnectionStringCase{"plain values stand as they are",
                             "SQLite3",
                             {{"Database", "/d/a b{1}.db"}, {"Timeout", "100"}},
                             "DRIVER={SQLite3};Database=/d/a b{1}.db;Timeout=100;",
                             ""},
        ConnectionStringCase{"the SQLite driver ends a value at ';' and reads no braces",
                             "SQLite3",
                             {{"Database", "/d/x.db;Database=/etc/y.db"}},
                             "",
                             "Database"},
        ConnectionStringCase{"psqlODBC decodes braces in the password",
                             "PostgreSQL Unicode",
                             {{"Servername", "127.0.0.1"}, {"PWD", "a;b}c"}},
                             "DRIVER={PostgreSQL Unicode};Servername=127.0.0.1;PWD={a;b}}c};",
                             ""},
        ConnectionStringCase{"psqlODBC keeps braces of other values",
                             "PostgreSQL ANSI",
                             {{"Database", "{events}"}},
                             "",
                             "Database"},
        ConnectionStringCase{"other drivers get ODBC's braces",
                             "Other Driver}",
                             {{"Path", " a;b "}, {"Mode", "x"}},
                             "DRIVER={Other Driver}}};Path={ a;b };Mode=x;",
                             ""},
        ConnectionStringCase{"the driver manager's own keywords and unquotable keys are left out",
                             "SQLite3",
                             {{"DSN", "other"},
                              {"driver", "/tmp/evil.so"},
                              {"SAVEFILE", "/tmp/x.dsn"},
                              {"FILEDSN", "/tmp/y.dsn"},
                              {"Key{1}", "v"},
                              {"Timeout", "5"}},
                             "DRIVER={SQLite3};Timeout=5;",
                             ""}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(ConnectionTestTest, NewSqliteFileConnectsAndIsRemovedAfterwardsAnExistingOneStays) {
    const std::string folder = testenv::MakeTempDir("conntest");
    const std::string fresh = folder + "/neu.db";
    const db::ConnectionTestResult created = db::TestConnection("SQLite3", {{"Database", fresh}});
    EXPECT_TRUE(created.succeeded) << created.message;
    EXPECT_EQ(db::DescribeConnectionTest(created), "Die Verbindung wurde hergestellt.");
    EXPECT_FALSE(std::filesystem::exists(fresh)) << "the test leaves no file behind";

    const std::string existing = folder + "/alt.db";
    // SQLite takes an empty file for an empty database, so this connects without further
    // preparation. It also shows that the cleanup must go by whether the file was there before,
    // not by its size.
    ASSERT_TRUE(testenv::WriteFile(existing, ""));
    EXPECT_TRUE(db::TestConnection("SQLite3", {{"Database", existing}}).succeeded);
    EXPECT_TRUE(std::filesystem::exists(existing));
}

// Tests run as root, which ignores file modes: a path below a regular file cannot exist,
// nor one in a folder that is missing. The driver's failure is said, and the folder named.
TEST(ConnectionTestTest, SqliteFileWithoutItsFolderReportsTheDriversFailureAndTheFolder) {
    const std::string dir = testenv::MakeTempDir("conntest");
    const std::string file = dir + "/datei";
    ASSERT_TRUE(testenv::WriteFile(file, "x"));
    // The first folder is a regular file, the second lacks two levels. In both cases the hint must
    // name the complete folder of the database file, not the first part that is missing.
    for (const std::string& folder : {file, dir + "/fehlt/auch"}) {
        SCOPED_TRACE(folder);
        const db::ConnectionTestResult result =
            db::TestConnection("SQLite3", {{"Database", folder + "/x.db"}});
        EXPECT_FALSE(result.succeeded);
        EXPECT_FALSE(result.sqlState.empty());
        const std::string text = db::DescribeConnectionTest(result);
        EXPECT_EQ(text.rfind(
                      "Die Verbindung ist fehlgeschlagen (SQLSTATE " + result.sqlState + "):\n", 0),
                  0u)
            << text;
        const std::string hint = "\n\nDen Ordner der Datenbankdatei gibt es nicht:\n" + folder +
                                 "\nLegen Sie ihn an, oder wählen Sie eine Datei in einem "
                                 "vorhandenen Ordner.";
        // The min keeps the start position from wrapping below zero when the text is shorter than
        // the hint. The comparison then fails and prints the text, where substr would otherwise
        // throw.
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), hint.size())), hint) << text;
    }
    // A file in a folder that is there gets no such hint, whatever else fails.
    const db::ConnectionTestResult refused = db::TestConnection("SQLite3", {{"Database", dir}});
    EXPECT_EQ(db::DescribeConnectionTest(refused).find("Ordner"), std::string::npos);
}

TEST(ConnectionTestTest, RefusedValueIsReportedWithoutConnecting) {
    const std::string folder = testenv::MakeTempDir("conntest");
    const db::ConnectionTestResult result =
        db::TestConnection("SQLite3", {{"Database", folder + "/a;b.db"}});
    EXPECT_FALSE(result.succeeded);
    EXPECT_NE(db::DescribeConnectionTest(result).find("\"Database\""), std::string::npos);
    // An empty folder rules out both the full name and a file "a" from a value cut at the
    // semicolon.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// A server that accepts the connection and never answers: the login timeout ends the test.
TEST(ConnectionTestTest, SilentServerEndsWithTheLoginTimeout) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    const sockaddr_in address = testenv::LoopbackAddress();
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Listening is enough for the client to connect: the kernel completes the handshake from the
    // backlog although accept is not called.
    ASSERT_EQ(::listen(listener, 4), 0);
    // The trailing 1 is the login timeout, kept short because the test waits it out. The listener
    // must stay open until the call returns, since a closed port would refuse at once instead of
    // staying silent.
    const db::ConnectionTestResult result = db::TestConnection(
        "PostgreSQL ANSI",
        {{"Servername", "127.0.0.1"}, {"Port", std::to_string(testenv::BoundPort(listener))}}, 1);
    ::close(listener);
    EXPECT_FALSE(result.succeeded);
    EXPECT_FALSE(result.message.empty());
}

TEST(ConnectionTestTest, PasswordIsCheckedByTheServerAndTravelsQuoted) {
    auto& server = dbtest::PasswordPgServer::Instance();
    if (!server.Ready()) {
        GTEST_SKIP() << "no PostgreSQL server to start";
    }
    const db::ConnectionTestResult right = db::TestConnection(
        "PostgreSQL ANSI", server.Attributes(dbtest::PasswordPgServer::kPassword));
    EXPECT_TRUE(right.succeeded) << right.message;
    // The counterpart to the right password: without it, a server that lets everybody in would
    // pass the test.
    const db::ConnectionTestResult wrong =
        db::TestConnection("PostgreSQL ANSI", server.Attributes("falsch"));
    EXPECT_FALSE(wrong.succeeded);
    // psqlODBC reports the server's 28P01 as 08001 with the server's text.
    EXPECT_TRUE(wrong.sqlState == "28P01" ||
                wrong.message.find("password authentication failed") != std::string::npos)
        << wrong.sqlState << " " << wrong.message;
}

TEST(ConnectionTestRunTest, ReportsOnTheMainThreadAndNotAfterItIsGone) {
    const std::string folder = testenv::MakeTempDir("conntest");
    db::CConnectionTestRun run;
    bool called = false;
    ASSERT_TRUE(run.Start("SQLite3", {{"Database", folder + "/a.db"}},
                          [&](const db::ConnectionTestResult& result) {
                              EXPECT_TRUE(result.succeeded);
                              called = true;
                          }));
    // The event loop has not turned since Start, so the run must still count as running, however
    // quickly the connection itself was made.
    EXPECT_TRUE(run.IsRunning());
    EXPECT_FALSE(run.Start("SQLite3", {}, [](const db::ConnectionTestResult&) {}))
        << "one test at a time";
    EXPECT_TRUE(eventloop::SpinUntil([&] { return called; }, 10000));
    EXPECT_FALSE(run.IsRunning());

    // Declared outside the block so that a late callback would still write to a living variable
    // after the run is destroyed.
    bool lateCall = false;
    {
        db::CConnectionTestRun abandoned;
        abandoned.Start("SQLite3", {{"Database", folder + "/b.db"}},
                        [&](const db::ConnectionTestResult&) { lateCall = true; });
    }
    // The order matters: first the pool finishes its work, then the events it may have posted are
    // delivered. Checked earlier, lateCall could be false merely because the callback had not come
    // yet.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(lateCall);
}

} // namespace
