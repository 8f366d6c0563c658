/*
 * Reads a script file into lists of steps, one common list and one for each connection number that
 * the file names. LoadScript strips comments, splits each line into words and hands them to
 * ParseStep, while a "connection N" line changes the list that later steps are added to. Messages
 * are encoded while loading, so a Send step carries finished bytes and mistakes in a line are
 * reported with file and line number before any connection runs. A session then picks its list
 * through Script::For.
 */
#include "sim_script.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sim_messages.h"

namespace sim {

namespace {

// Base 0 lets the prefix choose the notation: "0x10" is 16 and "010" is 8, while "08" is refused
// since 8 is no octal digit. errno is not needed: on overflow strtol returns the largest or
// smallest long, which lies outside every range used in this file.
bool ReadNumber(const std::string& word, long low, long high, long& value) {
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 0);
    if (word.empty() || *end != '\0' || v < low || v > high) {
        return false;
    }
    value = v;
    return true;
}

// Appends one byte per digit pair, so "0A1f" adds 0x0A and 0x1F. An odd number of digits fails
// before anything is added, a bad pair only after the earlier ones were appended.
bool ReadHex(const std::string& text, std::string& bytes) {
    if (text.size() % 2 != 0) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        // Each pair is copied out because strtol would otherwise run on through the following
        // digits.
        const std::string pair = text.substr(i, 2);
        const long v = std::strtol(pair.c_str(), &end, 16);
        if (*end != '\0') {
            return false;
        }
        bytes += static_cast<char>(v);
    }
    return true;
}

// One line into a step; false with error set.
bool ParseStep(const std::vector<std::string>& w, Step& step, std::string& error) {
    // The caller must pass at least one word.
    const std::string& verb = w[0];
    long n = 0;
    if (verb == "expect" && w.size() == 2 && ReadNumber(w[1], 0, 65535, n)) {
        step = {Step::Expect, n, {}};
    } else if (verb == "ack" && w.size() == 1) {
        step = {Step::Send, 0, {}};
        AppendMessage(step.bytes, kDirectOn, kHeaderSize);
    } else if (verb == "end" && w.size() == 1) {
        step = {Step::Send, 0, {}};
        // The end of the buffered events has the same type as an event; the bare header length is
        // what tells them apart.
        AppendMessage(step.bytes, kBuffered, kHeaderSize);
    } else if (verb == "bufend" && w.size() == 1) {
        step = {Step::Send, 0, {}};
        AppendMessage(step.bytes, kBufferEnd, kHeaderSize);
    } else if (verb == "direct" || verb == "buffered") {
        Record record;
        if (!ParseRecord(w, 1, record, error)) {
            return false;
        }
        long length = kHeaderSize + kRecordSize;
        // The verb and ten record fields make 11 words; "len L" brings it to 13.
        if (w.size() == 13 && w[11] == "len") {
            // The lower limit leaves room for the header and the whole record, so a length can add
            // bytes but not cut the record.
            if (!ReadNumber(w[12], kHeaderSize + kRecordSize, 65535, length)) {
                error = "bad length " + w[12];
                return false;
            }
        } else if (w.size() != 11) {
            error = "an event line is: " + verb + " D TAG YY MM DD R HH MI SS F [len L]";
            return false;
        }
        step = {Step::Send, 0, {}};
        AppendEvent(step.bytes, verb == "direct" ? kEventDirect : kBuffered, record,
                    static_cast<int>(length));
    } else if (verb == "msg" && (w.size() == 3 || w.size() == 4)) {
        long type = 0;
        long length = 0;
        long fill = 0;
        // fill stays 0 when BYTE is left out.
        if (!ReadNumber(w[1], 0, 65535, type) || !ReadNumber(w[2], 0, 65535, length) ||
            (w.size() == 4 && !ReadNumber(w[3], 0, 255, fill))) {
            error = "msg TYPE LEN [BYTE] expects numbers";
            return false;
        }
        step = {Step::Send, 0, {}};
        AppendMessage(step.bytes, static_cast<std::uint16_t>(type), static_cast<int>(length),
                      static_cast<std::uint8_t>(fill));
    } else if (verb == "prompt" && w.size() == 1) {
        step = {Step::Send, 0, {}};
        AppendPrompt(step.bytes);
    } else if (verb == "raw" && w.size() == 2) {
        step = {Step::Send, 0, {}};
        if (!ReadHex(w[1], step.bytes)) {
            error = "raw expects hexadecimal digit pairs";
            return false;
        }
    } else if (verb == "events" && w.size() == 2 && ReadNumber(w[1], 0, 1000000000, n)) {
        // Keeps just the count; the records are drawn from the server's sequence when the step
        // runs.
        step = {Step::Events, n, {}};
    } else if (verb == "fragment" && w.size() == 2 && ReadNumber(w[1], 0, 65535, n)) {
        step = {Step::Fragment, n, {}};
    } else if (verb == "wait" && w.size() == 2 && ReadNumber(w[1], 0, 3600000, n)) {
        step = {Step::Wait, n, {}};
    } else if (verb == "close" && w.size() == 1) {
        step = {Step::Close, 0, {}};
    } else if (verb == "restart" && w.size() == 2 && ReadNumber(w[1], 0, 3600000, n)) {
        step = {Step::Restart, n, {}};
    } else {
        // Also reached by a known verb with the wrong number of words or, for the verbs with one
        // number, a value out of range, such as "wait 4000000".
        error = "unknown step: " + verb;
        return false;
    }
    return true;
}

} // namespace

// A connection with its own list gets none of the common steps. The result refers into this
// Script, which must outlive its use.
const std::vector<Step>& Script::For(int connection) const {
    auto it = byConnection.find(connection);
    return it == byConnection.end() ? common : it->second;
}

bool LoadScript(const std::string& path, Script& script, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    // Stays valid while byConnection grows, because inserting into a std::map does not move
    // existing elements.
    std::vector<Step>* target = &script.common;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            w.push_back(word);
        }
        if (w.empty()) {
            continue;
        }
        long n = 0;
        if (w[0] == "connection") {
            if (w.size() != 2 || !ReadNumber(w[1], 1, 1000000, n)) {
                error = path + ":" + std::to_string(number) + ": connection N";
                return false;
            }
            // Creates the list if needed, so "connection 2" with no steps below it makes
            // connection 2 do nothing. Naming a number again continues its list.
            target = &script.byConnection[static_cast<int>(n)];
            continue;
        }
        Step step;
        if (!ParseStep(w, step, error)) {
            error = path + ":" + std::to_string(number) + ": " + error;
            return false;
        }
        target->push_back(std::move(step));
    }
    return true;
}

} // namespace sim
