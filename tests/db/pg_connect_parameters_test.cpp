// The libpq parameters of a psqlODBC data source: its entries under every spelling the
// driver reads, its own libpq options winning over the program's bounds, a login replacing
// its user; and on a server that checks passwords, the password from the data source or
// from ~/.pgpass.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "db/pg_connect_parameters.h"
#include "db/pg_copy_writer.h"
#include "odbc_test_sources.h"
#include "password_pg_server.h"
#include "test_environment.h"

namespace {

using Parameters = db::PgConnectParameters;

// The bounds that every connection gets where the data source leaves them open.
const Parameters kBounds = {{"keepalives", "1"},          {"keepalives_idle", "5"},
                            {"keepalives_interval", "1"}, {"keepalives_count", "3"},
                            {"tcp_user_timeout", "1000"}, {"connect_timeout", "5"}};

// The first list is taken by value, so kBounds and the caller's list stay unchanged. Order
// matters, because the tests compare the lists element by element.
Parameters With(Parameters first, const Parameters& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// Each case checks the names, the values and their order: what the data source gives comes first,
// then the bounds it leaves open. In the last case keepalives_idle and connect_timeout are set by
// pqopt, so only four of the six bounds are appended. A login without a password drops the stored
// one too, since that belongs to the replaced user.
TEST(PgConnectParameters, EntriesOfTheDataSourceBecomeLibpqKeywords) {
    const struct {
        std::vector<std::string> entries;
        std::string userName, password;
        Parameters expected;
    } cases[] = {
        {{"Servername=127.0.0.1", "Port=5433", "Database=events", "Username=rec",
          "Password=se cret", "SSLmode=require"},
         "",
         "",
         With({{"host", "127.0.0.1"},
               {"port", "5433"},
               {"dbname", "events"},
               {"user", "rec"},
               {"password", "se cret"},
               {"sslmode", "require"}},
              kBounds)},
        {{"Server=::1", "UID=rec", "PWD=pw"},
         "",
         "",
         With({{"host", "::1"}, {"user", "rec"}, {"password", "pw"}}, kBounds)},
        // A login names the user and brings the password, or leaves it to ~/.pgpass.
        {{"Servername=127.0.0.1", "Username=rec", "Password=pw"},
         "login",
         "typed",
         With({{"host", "127.0.0.1"}, {"user", "login"}, {"password", "typed"}}, kBounds)},
        {{"Servername=127.0.0.1", "Username=rec", "Password=pw"},
         "login",
         "",
         With({{"host", "127.0.0.1"}, {"user", "login"}}, kBounds)},
        // The data source's own options come first and keep their values.
        {{"Servername=127.0.0.1", "pqopt=keepalives_idle=30 application_name='Halle 1' "
                                  "connect_timeout=2"},
         "",
         "",
         {{"host", "127.0.0.1"},
          {"keepalives_idle", "30"},
          {"application_name", "Halle 1"},
          {"connect_timeout", "2"},
          {"keepalives", "1"},
          {"keepalives_interval", "1"},
          {"keepalives_count", "3"},
          {"tcp_user_timeout", "1000"}}},
    };
    for (const auto& c : cases) {
        // A new name for each case, so that no case reads the entries of another.
        const std::string name = "params" + std::to_string(dbtest::NextNumber());
        dbtest::AppendDataSource(name, dbtest::kPgDriver, c.entries);
        EXPECT_EQ(db::PgParametersOfDataSource(name, c.userName, c.password), c.expected)
            << c.entries[0];
    }
}

TEST(PgConnectParameters, OptionTextsAreSplitAsLibpqReadsThem) {
    // Spaces around the equals sign are allowed, quotes hold a value with spaces together, and a
    // backslash takes the next character literally, so back\\slash is read as back\slash. Parsing
    // ends at the first malformed piece: "a=1 broken" keeps a, while "=1 a=2" gives nothing,
    // although a=2 on its own would be valid.
    const struct {
        std::string text;
        Parameters expected;
    } cases[] = {
        {"", {}},
        {"  a = 1   b='two words'  ", {{"a", "1"}, {"b", "two words"}}},
        {R"(c='it\'s' d=back\\slash e='')", {{"c", "it's"}, {"d", "back\\slash"}, {"e", ""}}},
        {"a=1 broken", {{"a", "1"}}},
        {"=1 a=2", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(db::ParsePgOptions(c.text), c.expected) << c.text;
    }
}

TEST(PgConnectParameters, ThePasswordComesFromTheDataSourceOrFromPgpass) {
    if (!db::CPgCopyWriter::IsAvailable()) {
        GTEST_SKIP() << "built without libpq";
    }
    // The test needs a server that refuses a missing password; one that lets every local user in
    // would make the failing Connect below succeed.
    const dbtest::PasswordPgServer& server = dbtest::PasswordPgServer::Instance();
    if (!server.Ready()) {
        GTEST_SKIP() << "no PostgreSQL server that checks passwords";
    }
    const std::string withPassword = "withpassword" + std::to_string(dbtest::NextNumber());
    dbtest::AppendDataSource(withPassword, dbtest::kPgDriver,
                             {"Servername=127.0.0.1", "Port=" + server.Port(),
                              "Database=" + server.Database(), "Username=" + server.User(),
                              std::string("Password=") + dbtest::PasswordPgServer::kPassword});
    const std::string without = server.AddDataSourceWithoutPassword("nopassword");
    // libpq looks for this file in the home directory, so the last Connect depends on the test
    // root being that directory.
    const std::string pgpass = testenv::Root() + "/.pgpass";

    // The same writer is used for each attempt, so a failed Connect must not spoil the ones after
    // it.
    db::CPgCopyWriter writer;
    EXPECT_TRUE(writer.Connect(withPassword)) << writer.ConnectError();
    // Has to come before the password file is written, because with the file in place this Connect
    // would succeed.
    EXPECT_FALSE(writer.Connect(without));
    EXPECT_NE(writer.ConnectError().find("password"), std::string::npos) << writer.ConnectError();
    EXPECT_TRUE(writer.Connect(without, server.User(), dbtest::PasswordPgServer::kPassword))
        << "the login's password";

    ASSERT_TRUE(testenv::WriteFile(pgpass, "127.0.0.1:" + server.Port() + ":" + server.Database() +
                                               ":" + server.User() + ":" +
                                               dbtest::PasswordPgServer::kPassword + "\n"));
    // libpq ignores a password file that group or others may access, and the next Connect would
    // then fail for lack of a password.
    ASSERT_EQ(chmod(pgpass.c_str(), 0600), 0);
    // The same call as the one that failed above; the file is the only difference, so the password
    // must come from there.
    EXPECT_TRUE(writer.Connect(without)) << writer.ConnectError();
    // Removed so that later tests do not find a password they did not supply.
    std::remove(pgpass.c_str());
}

} // namespace
