// A PostgreSQL server of a test's own, started by scripts/pg_test_server.sh in a folder of
// its own, for tests that stop it or cut it off (the test command's server must stay up
// for the others).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "odbc_test_sources.h"
#include "test_environment.h"

namespace journaltest {

inline constexpr const char* kPgBin = "/usr/lib/postgresql/15/bin";

class OwnPgServer {
public:
    bool Start() {
        dir = testenv::MakeTempDir("own-pg");
        const std::string command = std::string("bash '") + VELTRANA_SOURCE_DIR +
                                    "/scripts/pg_test_server.sh' start '" + dir + "' >/dev/null";
        if (std::system(command.c_str()) != 0) {
            return false;
        }
        std::ifstream env(dir + "/env");
        std::string line;
        while (std::getline(env, line)) {
            const auto eq = line.find('=');
            if (eq != std::string::npos) {
                values[line.substr(7, eq - 7)] = line.substr(eq + 1);
            }
        }
        std::ifstream cluster(dir + "/cluster");
        std::getline(cluster, root);
        return !values["VELTRANA_PG_PORT"].empty() && !root.empty();
    }
    ~OwnPgServer() {
        if (!dir.empty()) {
            const std::string command = std::string("bash '") + VELTRANA_SOURCE_DIR +
                                        "/scripts/pg_test_server.sh' stop '" + dir + "'";
            // A destructor cannot fail the test; the script says what went wrong.
            if (std::system(command.c_str()) != 0) {
                std::fputs("the test server did not stop cleanly\n", stderr);
            }
        }
    }
    bool Control(const std::string& action) {
        std::string command = std::string(kPgBin) + "/pg_ctl -D '" + root + "/data' -w -t 30 ";
        command += action == "stop" ? "-m fast stop"
                                    : "-l '" + root + "/server.log' -o '-p " + Port() + " -k " +
                                          root + " -c listen_addresses=127.0.0.1' start";
        return RunAsOwner(command);
    }
    // Runs a command of the server binaries as the owner of the clusters (postgres when
    // the test runs as root); true when it succeeded.
    static bool RunAsOwner(std::string command) {
        if (::geteuid() == 0) {
            command = "runuser -u postgres -- " + command;
        }
        return std::system((command + " >/dev/null").c_str()) == 0;
    }
    // The folder of the cluster (its data in data/, its Unix sockets beside), which the
    // clusters' owner may write.
    const std::string& Root() const { return root; }
    std::string Port() { return values["VELTRANA_PG_PORT"]; }
    dbtest::PgServer Server() {
        return {Port(), values["VELTRANA_PG_USER"], values["VELTRANA_PG_DATABASE"]};
    }

private:
    std::string dir;
    std::string root;
    std::map<std::string, std::string> values;
};

} // namespace journaltest
