// A database that refuses the login (a wrong password) counts as one that is away: the
// events wait in the journal, the attempts to reach it follow the growing pauses of every
// reconnect with one login each on the server, and every refusal hands the database's own
// message to whoever observes the attempts, without a dialog of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_fixture.h"
#include "event/tag_event.h"
#include "odbc_test_sources.h"
#include "password_pg_server.h"
#include "recording/connect_attempt.h"
#include "test_environment.h"

namespace {

using journaltest::ControlTest;
using journaltest::SpinUntil;
using journaltest::TicksWithAttempts;
using State = CRecordingControl::DatabaseState;

constexpr const char* kRefusedLogin = "password authentication failed";

// The logins that server has refused so far.
std::size_t RefusedLogins(const dbtest::PasswordPgServer& server) {
    const std::string log = testenv::ReadFile(server.LogPath());
    std::size_t count = 0;
    for (auto at = log.find(kRefusedLogin); at != std::string::npos;
         at = log.find(kRefusedLogin, at + 1)) {
        ++count;
    }
    return count;
}

TEST_F(ControlTest, AWrongPasswordIsTriedOncePerPauseAndEachRefusalTellsItsReason) {
    const auto& server = dbtest::PasswordPgServer::Instance();
    if (!server.Ready()) {
        GTEST_SKIP() << "no PostgreSQL server that checks passwords";
    }
    dataSource = "wrong-password" + std::to_string(dbtest::NextNumber());
    dbtest::AppendDataSource(dataSource, dbtest::kPgDriver,
                             {"Servername=127.0.0.1", "Port=" + server.Port(),
                              "Database=" + server.Database(), "Username=" + server.User(),
                              "Password=falsch"});
    store.Settings().dataSourceName = dataSource;
    std::vector<std::string> reasons;
    const auto previous = recording::CConnectAttempt::SetFailureObserver(
        [&reasons](const std::string& message) { reasons.push_back(message); });
    const std::size_t refusedBefore = RefusedLogins(server);

    AddServer(1, 2).disabled = 1;
    ASSERT_TRUE(Start());
    EXPECT_EQ(control.State(), State::Reconnecting);
    TagEvent event{1, {1, 2, 3, 4, 5, 6, 7, 8}, 24, 5, 17, 0, 12, 30, 45, 1};
    EXPECT_EQ(control.InsertEvent(1, &event), 1) << "held by the journal";
    EXPECT_EQ(TicksWithAttempts(control, 180), (std::vector<int>{10, 30, 80, 180}))
        << "as for any reconnect";
    // The last attempt's result, taken at a tick once it has come.
    ASSERT_TRUE(SpinUntil([&] { return !control.ReconnectPending(); }));
    control.Tick();
    EXPECT_EQ(control.State(), State::Reconnecting);
    EXPECT_EQ(control.WaitingEvents(), 1u);

    ASSERT_EQ(reasons.size(), 4u) << "one for each attempt";
    for (const std::string& reason : reasons) {
        EXPECT_NE(reason.find(kRefusedLogin), std::string::npos) << reason;
    }
    // The start's login and one for each attempt: no attempt tries twice.
    EXPECT_TRUE(SpinUntil([&] { return RefusedLogins(server) >= refusedBefore + 5; }));
    EXPECT_EQ(RefusedLogins(server), refusedBefore + 5);
    EXPECT_EQ(dialogs->messages.size(), 1u) << "the start's; the attempts are quiet";
    Stop();
    recording::CConnectAttempt::SetFailureObserver(previous);
}

} // namespace
