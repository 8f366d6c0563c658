// Freezing a PostgreSQL server of a test's own: its processes stopped (SIGSTOP) while its
// kernel still acknowledges, as a stuck host does, until the test thaws them or kFreeze
// has passed. Header-only, for the tests of the statement bounds.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dbtest {

constexpr auto kFreeze = std::chrono::seconds(30);

// The postmaster of a data directory and its children.
inline std::vector<pid_t> ServerProcesses(const std::string& dataDirectory) {
    std::ifstream pidFile(dataDirectory + "/postmaster.pid");
    pid_t postmaster = 0;
    pidFile >> postmaster;
    std::vector<pid_t> pids = {postmaster};
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) {
            continue;
        }
        // pid (comm) state ppid ...: the name may hold blanks, the last ')' ends it.
        const auto close = line.rfind(')');
        char state = 0;
        pid_t parent = 0;
        if (close != std::string::npos &&
            std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
            parent == postmaster) {
            pids.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
        }
    }
    return pids;
}

// Stops the server's processes until Thaw, the end of the scope or kFreeze, whichever
// comes first.
class Freeze {
public:
    explicit Freeze(const std::string& dataDirectory) : pids(ServerProcesses(dataDirectory)) {
        for (const pid_t pid : pids) {
            ::kill(pid, SIGSTOP);
        }
        guard = std::thread([this] {
            std::unique_lock lock(mutex);
            wake.wait_for(lock, kFreeze, [this] { return thawed; });
            for (const pid_t pid : pids) {
                ::kill(pid, SIGCONT);
            }
        });
    }
    ~Freeze() { Thaw(); }
    void Thaw() {
        {
            std::lock_guard lock(mutex);
            thawed = true;
        }
        wake.notify_one();
        if (guard.joinable()) {
            guard.join();
        }
    }

private:
    std::vector<pid_t> pids;
    std::mutex mutex;
    std::condition_variable wake;
    bool thawed = false;
    std::thread guard;
};

} // namespace dbtest
