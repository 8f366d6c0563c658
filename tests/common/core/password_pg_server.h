// A PostgreSQL server of the test's own that checks passwords: the shared test server
// trusts every local connection, so a wrong password would pass there. Started with
// scripts/pg_test_server.sh in a temporary folder; the role gets a password and the
// loopback rules of pg_hba.conf are switched from trust to scram-sha-256. Header-only,
// shared with tests/dbgui.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "odbc/data_source_ini.h"
#include "odbc/odbc_connection.h"
#include "odbc_test_sources.h"
#include "test_environment.h"

namespace dbtest {

// The password that RequirePasswords gives; it holds the characters that a connection
// string must quote.
inline constexpr const char* kCheckedPassword = "r1cht;g}{x";

// Gives the role of server the password kCheckedPassword while the server still trusts,
// then makes its loopback connections check passwords: every "host DATABASE USER ADDRESS
// trust" line of the pg_hba.conf in clusterRoot/data says scram-sha-256 instead.
inline bool RequirePasswords(const PgServer& server, const std::string& clusterRoot) {
    const std::string hbaPath = clusterRoot + "/data/pg_hba.conf";
    std::ifstream in(hbaPath);
    std::string checked;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string kind, forDatabase, forUser, address, method;
        if (fields >> kind >> forDatabase >> forUser >> address >> method && kind == "host" &&
            method == "trust") {
            line.replace(line.rfind("trust"), 5, "scram-sha-256");
        }
        checked += line + "\n";
    }
    COdbcConnection admin;
    std::string escaped;
    for (const char c : std::string(kCheckedPassword)) {
        escaped += c == '\'' ? std::string("''") : std::string(1, c);
    }
    return admin.DriverConnect("DRIVER={PostgreSQL ANSI};Servername=127.0.0.1;Port=" + server.port +
                               ";Database=" + server.database + ";Username=" + server.user) &&
           admin.Execute("SET password_encryption = 'scram-sha-256'") &&
           admin.Execute("ALTER ROLE " + server.user + " PASSWORD '" + escaped + "'") &&
           testenv::WriteFile(hbaPath, checked) && admin.Execute("SELECT pg_reload_conf()");
}

class PasswordPgServer {
public:
    static constexpr const char* kPassword = kCheckedPassword;

    // Started once per test program; nullopt-like (Ready() false) without PostgreSQL.
    static PasswordPgServer& Instance() {
        static PasswordPgServer server;
        return server;
    }
    ~PasswordPgServer() {
        if (!folder.empty()) {
            Run("stop");
        }
    }
    PasswordPgServer(const PasswordPgServer&) = delete;
    PasswordPgServer& operator=(const PasswordPgServer&) = delete;

    bool Ready() const { return ready; }
    const std::string& Port() const { return port; }
    const std::string& User() const { return user; }
    const std::string& Database() const { return database; }
    // The server's log, where each refused login leaves its line.
    std::string LogPath() const { return socketDir + "/server.log"; }

    // A new data source (named prefix and a number) for this server with its user and no
    // password: the login has to bring it.
    std::string AddDataSourceWithoutPassword(const std::string& prefix) const {
        const std::string name = prefix + std::to_string(NextNumber());
        AppendDataSource(
            name, kPgDriver,
            {"Servername=127.0.0.1", "Port=" + port, "Database=" + database, "Username=" + user});
        return name;
    }

    // The form's attributes for this server with password.
    db::DataSourceAttributes Attributes(const std::string& password) const {
        return {{"Servername", "127.0.0.1"},
                {"Port", port},
                {"Database", database},
                {"Username", user},
                {"Password", password}};
    }

private:
    PasswordPgServer() {
        // Without the shared server the machine has no PostgreSQL to start either.
        if (!PgFromEnvironment()) {
            return;
        }
        folder = testenv::MakeTempDir("pg-password");
        if (Run("start") != 0) {
            folder.clear();
            return;
        }
        std::ifstream env(folder + "/env");
        std::string line;
        while (std::getline(env, line)) {
            Take(line, "VELTRANA_PG_PORT=", port);
            Take(line, "VELTRANA_PG_USER=", user);
            Take(line, "VELTRANA_PG_DATABASE=", database);
            Take(line, "VELTRANA_PG_SOCKET_DIR=", socketDir);
        }
        ready = !port.empty() && RequirePasswords({port, user, database}, socketDir);
    }

    int Run(const std::string& command) const {
        const std::string line = "bash '" VELTRANA_SOURCE_DIR "/scripts/pg_test_server.sh' " +
                                 command + " '" + folder + "' >'" + folder + "/" + command +
                                 ".out' 2>&1";
        return std::system(line.c_str());
    }

    static void Take(const std::string& line, const std::string& prefix, std::string& value) {
        const std::size_t at = line.find(prefix);
        if (at != std::string::npos) {
            value = line.substr(at + prefix.size());
        }
    }

    std::string folder;
    std::string port;
    std::string user;
    std::string database;
    std::string socketDir;
    bool ready = false;
};

} // namespace dbtest
