// The waits of a PostgreSQL connection are bounded by libpq's TCP options; the options a
// data source sets itself win, other drivers are left alone, and a login with user name
// and password still reaches a server that checks them.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <dirent.h>

#include <optional>
#include <string>

#include "odbc/bounded_waits.h"
#include "odbc/odbc_connection.h"
#include "odbc_test_sources.h"
#include "password_pg_server.h"

namespace {

// Compares the strings that the db functions build and then reads the resulting options back from
// live sockets. WithBoundedWaits completes a list of libpq options, WithCommLogOff adds CommLog=0
// to a connection string, and BoundedConnectionString does both for a psqlODBC string and returns
// nothing for other drivers. The outcome depends on the data source's own entries, so each source
// is written before a string names it. The last two tests connect through COdbcConnection and skip
// when no PostgreSQL server is available.
TEST(BoundedWaits, OptionsOfTheDataSourceWinAndTheMissingBoundsAreAppended) {
    struct Case {
        const char* given;
        const char* merged;
    };
    // Given options keep their place and value, and the missing ones follow in a fixed order. In
    // the third case KEEPALIVES=0 counts as keepalives despite its capitals, while the text inside
    // the quotes does not, so four of the five bounds are appended.
    const Case cases[] = {
        {"", "keepalives=1 keepalives_idle=5 keepalives_interval=1 keepalives_count=3 "
             "tcp_user_timeout=1000"},
        {"tcp_user_timeout=3000 sslmode=require",
         "tcp_user_timeout=3000 sslmode=require keepalives=1 keepalives_idle=5 "
         "keepalives_interval=1 keepalives_count=3"},
        // A quoted value may hold blanks and '=' without starting an option.
        {"application_name='a keepalives=0' KEEPALIVES=0",
         "application_name='a keepalives=0' KEEPALIVES=0 keepalives_idle=5 "
         "keepalives_interval=1 keepalives_count=3 tcp_user_timeout=1000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db::WithBoundedWaits(c.given), c.merged) << c.given;
    }
}

TEST(BoundedWaits, OnlyPsqlOdbcConnectionStringsAreBounded) {
    const std::string lite = dbtest::AddSqliteDataSource();
    // A DSN string names no driver, so the decision has to come from the data source's entry; an
    // unknown source gives no result either.
    EXPECT_FALSE(db::BoundedConnectionString("DSN=" + lite));
    EXPECT_FALSE(db::BoundedConnectionString("DSN=no such source"));
    EXPECT_FALSE(db::BoundedConnectionString("DRIVER={SQLite3};Database=/tmp/x.db"));

    dbtest::AppendDataSource("bounded-own-options", dbtest::kPgDriver,
                             {"Servername=127.0.0.1", "pqopt=tcp_user_timeout=3000"});
    // The data source's tcp_user_timeout is copied into the new pqopt, because a pqopt in the
    // connection string replaces the source's and would otherwise lose it.
    EXPECT_EQ(db::BoundedConnectionString("DSN=bounded-own-options"),
              "DSN=bounded-own-options;CommLog=0;pqopt={tcp_user_timeout=3000 keepalives=1 "
              "keepalives_idle=5 keepalives_interval=1 keepalives_count=3}");
    // The connection string's own pqopt replaces the data source's, as in psqlODBC; a
    // braced value keeps its ';'.
    EXPECT_EQ(db::BoundedConnectionString("DRIVER={PostgreSQL ANSI};PWD={a;b}}c};"
                                          "pqopt={keepalives_count=9}"),
              "DRIVER={PostgreSQL ANSI};PWD={a;b}}c};CommLog=0;pqopt={keepalives_count=9 "
              "keepalives=1 "
              "keepalives_idle=5 keepalives_interval=1 tcp_user_timeout=1000}");
}

TEST(BoundedWaits, PsqlOdbcsCommunicationLogIsOffUnlessTheDataSourceSetsIt) {
    dbtest::AppendDataSource("commlog-default", dbtest::kPgDriver, {"Servername=127.0.0.1"});
    dbtest::AppendDataSource("commlog-own", dbtest::kPgDriver,
                             {"Servername=127.0.0.1", "CommLog=1"});
    // B3 is psqlODBC's short name for CommLog, so this source counts as having set it.
    dbtest::AppendDataSource("commlog-short", dbtest::kPgDriver, {"Servername=127.0.0.1", "B3=1"});
    const std::string lite = dbtest::AddSqliteDataSource();
    struct Case {
        std::string given;
        std::string passed;
    };
    // A setting in the source or in the string itself, in whatever case, leaves the string as it
    // is. A string that ends in ';' gets no second one before CommLog=0.
    const Case cases[] = {
        {"DSN=commlog-default", "DSN=commlog-default;CommLog=0"},
        {"DSN=commlog-own", "DSN=commlog-own"},
        {"DSN=commlog-short", "DSN=commlog-short"},
        {"DSN=commlog-default;commlog=1", "DSN=commlog-default;commlog=1"},
        {"DRIVER={PostgreSQL Unicode};Servername=h;",
         "DRIVER={PostgreSQL Unicode};Servername=h;CommLog=0"},
        {"DSN=" + lite, "DSN=" + lite},
        {"DRIVER={SQLite3};Database=/tmp/x.db", "DRIVER={SQLite3};Database=/tmp/x.db"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db::WithCommLogOff(c.given), c.passed) << c.given;
    }
    // The source's CommLog=1 must survive the combined function too; only that text is searched
    // for, as pqopt is appended anyway.
    const auto bounded = db::BoundedConnectionString("DSN=commlog-own");
    ASSERT_TRUE(bounded);
    EXPECT_EQ(bounded->find("CommLog=0"), std::string::npos) << *bounded;
}

// The TCP user timeout of this process's socket connected to port, or nullopt.
std::optional<int> UserTimeoutOfSocketTo(int port) {
    // The driver opens the socket itself, so it is looked up among the process's descriptors by
    // its peer's port. If the directory cannot be opened, the loop does not run and the result is
    // nullopt.
    DIR* fds = ::opendir("/proc/self/fd");
    std::optional<int> found;
    while (dirent* entry = fds ? ::readdir(fds) : nullptr) {
        // atoi gives 0 for the entries "." and "..", which the check for fd <= 2 drops along with
        // the standard streams.
        const int fd = std::atoi(entry->d_name);
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        // getpeername fails for files and unconnected sockets; sin_port is in network byte order,
        // hence ntohs.
        if (fd <= 2 || ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
            peer.sin_family != AF_INET || ntohs(peer.sin_port) != port) {
            continue;
        }
        unsigned timeout = 0;
        socklen_t size = sizeof timeout;
        int keepalive = 0;
        socklen_t keepaliveSize = sizeof keepalive;
        if (::getsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &timeout, &size) == 0 &&
            ::getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &keepalive, &keepaliveSize) == 0) {
            // With keepalive off the result is -1, which matches no expected timeout, so one
            // number checks both options.
            found = keepalive ? static_cast<int>(timeout) : -1;
        }
    }
    if (fds) {
        ::closedir(fds);
    }
    return found;
}

TEST(BoundedWaits, TheConnectionsSocketCarriesTheBoundsOrTheDataSourcesOwn) {
    const auto server = dbtest::PgFromEnvironment();
    if (!server) {
        GTEST_SKIP() << "no PostgreSQL server for the tests";
    }
    const int port = std::stoi(server->port);
    std::vector<std::string> entries = dbtest::PgEntries(*server, server->database);
    dbtest::AppendDataSource("bounded-default", dbtest::kPgDriver, entries);
    // Added after the first source was written, so the two sources differ in this entry alone.
    entries.push_back("pqopt=tcp_user_timeout=3000");
    dbtest::AppendDataSource("bounded-three-seconds", dbtest::kPgDriver, entries);
    struct Case {
        const char* dataSource;
        bool login;
        int userTimeoutMs;
    };
    const Case cases[] = {
        {"bounded-default", false, db::kTcpUserTimeoutMs},
        {"bounded-default", true, db::kTcpUserTimeoutMs},
        {"bounded-three-seconds", false, 3000},
    };
    for (const Case& c : cases) {
        // The search goes by port, so each case has its own connection that lasts for one turn of
        // the loop.
        COdbcConnection connection;
        connection.SetUserName(server->user);
        // Connect takes the bare data source name, DriverConnect a connection string; the bounds
        // must arrive by either way.
        ASSERT_TRUE(c.login ? connection.Connect(c.dataSource)
                            : connection.DriverConnect(std::string("DSN=") + c.dataSource))
            << c.dataSource;
        EXPECT_EQ(UserTimeoutOfSocketTo(port), c.userTimeoutMs) << c.dataSource << c.login;
    }
}

// The login goes through a connection string now: the password must arrive quoted.
TEST(BoundedWaits, ALoginWithPasswordReachesAServerThatChecksIt) {
    auto& server = dbtest::PasswordPgServer::Instance();
    if (!server.Ready()) {
        GTEST_SKIP() << "no PostgreSQL server for the tests";
    }
    dbtest::AppendDataSource(
        "bounded-login", dbtest::kPgDriver,
        {"Servername=127.0.0.1", "Port=" + server.Port(), "Database=" + server.Database()});
    COdbcConnection connection;
    // The first login is meant to fail.
    connection.suppressErrors = 1;
    connection.SetUserName(server.User());
    connection.SetPassword("wrong");
    // The refusal proves that the server checks passwords; without it the success below would say
    // nothing about the password having arrived.
    EXPECT_FALSE(connection.Connect("bounded-login"));
    connection.SetPassword(dbtest::PasswordPgServer::kPassword);
    EXPECT_TRUE(connection.Connect("bounded-login"));
    // The login with a password must carry the same bounds as one without.
    EXPECT_EQ(UserTimeoutOfSocketTo(std::stoi(server.Port())), db::kTcpUserTimeoutMs);
}

} // namespace
