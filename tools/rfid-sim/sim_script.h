// Scripts: what a simulated server does on a connection, step by step.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace sim {

struct Step {
    enum Kind { Expect, Send, Fragment, Wait, Close, Events, Restart } kind = Send;
    long value = 0;    // type, piece size, milliseconds or count
    std::string bytes; // for Send
};

struct Script {
    std::vector<Step> common;
    std::map<int, std::vector<Step>> byConnection;

    bool Empty() const { return common.empty() && byConnection.empty(); }
    // The steps for connection number (from 1).
    const std::vector<Step>& For(int connection) const;
};

// Reads a script file; false with error set (naming the line) when it is not valid.
bool LoadScript(const std::string& path, Script& script, std::string& error);

} // namespace sim
