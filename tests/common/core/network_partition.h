// A partition between this machine's programs and one loopback TCP port: an nftables
// table of the test's own drops every packet to and from the port, with no reset, as a
// server that has vanished from the network would. Needs nft and the right to use it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace journaltest {

class NetworkPartition {
public:
    explicit NetworkPartition(int port)
        : table("veltrana_partition_" + std::to_string(::getpid())), port(port) {}
    ~NetworkPartition() { Heal(); }
    NetworkPartition(const NetworkPartition&) = delete;
    NetworkPartition& operator=(const NetworkPartition&) = delete;

    // Whether nft exists and may add a table here (checked by adding and removing one).
    static bool Available() {
        const std::string probe = "veltrana_probe_" + std::to_string(::getpid());
        return Run("nft add table inet " + probe) && Run("nft delete table inet " + probe);
    }

    // Both directions of loopback traffic pass the output hook.
    bool Cut() {
        const std::string p = std::to_string(port);
        if (!Run("nft add table inet " + table)) {
            return false;
        }
        cut = true;
        return Run("nft add chain inet " + table +
                   " out '{ type filter hook output priority 0; policy accept; }'") &&
               Run("nft add rule inet " + table + " out oif lo tcp dport " + p + " drop") &&
               Run("nft add rule inet " + table + " out oif lo tcp sport " + p + " drop");
    }
    void Heal() {
        if (cut) {
            Run("nft delete table inet " + table);
            cut = false;
        }
    }

private:
    static bool Run(const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }

    std::string table;
    int port;
    bool cut = false;
};

} // namespace journaltest
