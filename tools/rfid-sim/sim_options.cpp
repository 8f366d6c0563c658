#include "sim_options.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace sim {

namespace {

// Accepts text only when all of it is one decimal number within low..high; otherwise value keeps
// its old content. strtol reports overflow through errno and does not reset it on success, hence
// the reset before the call. An empty string is caught by end == text, "12x" by the character left
// over, and "010" is ten here, unlike in script files.
bool ReadLong(const char* text, long low, long high, long& value) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high) {
        return false;
    }
    value = v;
    return true;
}

bool ReadAddress(const std::string& text, std::uint32_t& address) {
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) {
        return false;
    }
    address = ntohl(a.s_addr);
    return true;
}

bool ParseReplies(const std::string& list, std::vector<DiscoveryReply>& replies) {
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        DiscoveryReply reply;
        const std::size_t eq = item.find('=');
        // Without '=', eq is npos and substr returns the whole item, so the loopback default set
        // next stays in place.
        reply.kind = item.substr(0, eq);
        reply.address = 0x7F000001;
        if (eq != std::string::npos && !ReadAddress(item.substr(eq + 1), reply.address)) {
            return false;
        }
        if (reply.kind != "valid" && reply.kind != "badmagic" && reply.kind != "nobit" &&
            reply.kind != "zero" && reply.kind != "long" && reply.kind != "short") {
            return false;
        }
        replies.push_back(reply);
    }
    return !replies.empty();
}

// An option that takes a whole number from low to high, into one of the two fields.
struct NumberOption {
    const char* name;
    long low;
    long high;
    // Exactly one of the two member pointers is set in each entry. ReadNumberOption tests this one
    // and otherwise uses longField without a check, so an entry with both null would write through
    // a null member pointer.
    int Options::*intField;
    long Options::*longField;
};

// The limits are inclusive. For an int field the upper limit must also fit an int, because the
// parsed long is cast without a further check. Options whose default is -1 for "off", such as
// --close-after-bytes, have 0 as their lowest value, so they can be switched off only by leaving
// them out.
const NumberOption kNumberOptions[] = {
    {"--servers", 1, 5000, &Options::servers, nullptr},
    {"--port", 0, 65535, &Options::port, nullptr},
    {"--refused", 0, 100, &Options::refused, nullptr},
    {"--error", 0, 65535, &Options::errorType, nullptr},
    {"--error-count", 0, 1000000, &Options::errorCount, nullptr},
    {"--buffered", 0, 10000000, &Options::buffered, nullptr},
    {"--refill", 0, 10000000, &Options::refill, nullptr},
    {"--direct", 0, 1000000000, nullptr, &Options::direct},
    {"--length", 25, 65535, &Options::length, nullptr},
    {"--invalid-every", 0, 1000000000, &Options::invalidEvery, nullptr},
    {"--fragment", 0, 65535, &Options::fragment, nullptr},
    {"--fragment-gap", 0, 10000, &Options::fragmentGap, nullptr},
    {"--close-after-bytes", 0, 1000000000, nullptr, &Options::closeAfterBytes},
    {"--close-after-events", 0, 1000000000, nullptr, &Options::closeAfterEvents},
    {"--restart-at", 0, 3600000, nullptr, &Options::restartAt},
    {"--restart-gap", 0, 3600000, nullptr, &Options::restartGap},
    {"--discovery", 0, 65535, &Options::discoveryPort, nullptr},
    {"--duration", 1, 3600000, nullptr, &Options::duration},
    {"--max-connections", 0, 1000000000, nullptr, &Options::maxConnections},
    {"--sample-ms", 1, 60000, &Options::sampleMs, nullptr},
};

// The options that take no value: each sets its field.
struct FlagOption {
    const char* name;
    bool Options::*field;
};

const FlagOption kFlagOptions[] = {
    {"--prompt", &Options::prompt},
    {"--quiet", &Options::quiet},
    {"--recv-times", &Options::recvTimes},
};

const FlagOption* FindFlagOption(const std::string& name) {
    for (const FlagOption& option : kFlagOptions) {
        if (name == option.name) {
            return &option;
        }
    }
    return nullptr;
}

// The options whose value is other text.
const char* const kTextOptions[] = {"--password", "--rate", "--script", "--discovery-address",
                                    "--discovery-reply"};

// Returns a pointer into the static table, which stays valid for the whole run, or null, which
// sends ParseOptions on to the text options.
const NumberOption* FindNumberOption(const std::string& name) {
    for (const NumberOption& option : kNumberOptions) {
        if (name == option.name) {
            return &option;
        }
    }
    return nullptr;
}

// A name listed in kTextOptions also needs its own branch in ReadTextOption; the last branch there
// takes every name the others do not match.
bool IsTextOption(const std::string& name) {
    for (const char* option : kTextOptions) {
        if (name == option) {
            return true;
        }
    }
    return false;
}

bool ReadNumberOption(const NumberOption& option, const char* value, Options& o) {
    long n = 0;
    if (!ReadLong(value, option.low, option.high, n)) {
        return false;
    }
    // The cast loses nothing as long as the table's limits for int fields stay within int.
    if (option.intField) {
        o.*option.intField = static_cast<int>(n);
    } else {
        o.*option.longField = n;
    }
    return true;
}

// Reads the value of a text option; false when it is not valid, with error set where the
// usual "bad value" message does not say enough.
bool ReadTextOption(const std::string& name, const char* value, Options& o, std::string& error) {
    if (name == "--password") {
        o.password = value;
    } else if (name == "--script") {
        o.scriptPath = value;
    } else if (name == "--rate") {
        char* end = nullptr;
        // The rate is stored before it is checked, which does no harm because a false result ends
        // the parsing. The comparison with 0 is also false for NaN, so "nan" is refused together
        // with negative rates.
        o.rate = std::strtod(value, &end);
        return end != value && *end == '\0' && o.rate >= 0;
    } else if (name == "--discovery-address") {
        std::uint32_t address = 0;
        if (!ReadAddress(value, address) || (address >> 24) != 127) {
            error = std::string("--discovery-address must be a loopback address: ") + value;
            return false;
        }
        // The text is kept, not the number; the conversion above serves only as the check.
        o.discoveryAddress = value;
    } else {
        // Clearing first makes a repeated option replace the earlier list instead of adding to it.
        o.discoveryReplies.clear();
        return ParseReplies(value, o.discoveryReplies);
    }
    return true;
}

} // namespace

const char* HelpText() {
    return R"(rfid-sim: plays RFID servers on 127.0.0.1 for tests, demos and benchmarks.

Every server listens on its own TCP port and speaks the server side of the protocol:
password (and its prompt), buffered events (769) and their end (770), direct reporting
(802 and 768 events), the error replies 65280 and 65282. Every mode ends by itself after
--duration, or when standard input is closed.

Output on stdout, one line each:
  PORTS p1 p2 ...           the listening ports, in server order (always first)
  REFUSED p1 ...            ports on which nothing listens (--refused)
  DISCOVERY p               the UDP port of the discovery responder (--discovery)
  ACCEPT s c                server s (from 1) accepted its connection c (from 1)
  PASSWORD s c TEXT         the client sent password TEXT
  NOPASSWORD s c            the client's first bytes were a message, not a password
  PROMPT s c                the server sent the password prompt
  RECV s c TYPE LENGTH [MS] a message from the client; with --recv-times MS is when
                            it came, in ms since the simulator started
  ERROR s c TYPE            the server answered with error reply TYPE
  EVENTS s c N              N event messages have been queued for the connection so far
                            (after each batch of buffered events, and when a
                            connection with direct events ends)
  SENT s c N UNREAD U AGAIN A [reset]
                            when a connection with events ends: N event messages were
                            written completely, A of them buffered events that an earlier
                            connection had sent without their 770, U of them the peer
                            had not read yet
                            (on a close by the simulator the peer may still read them;
                            "reset": the peer reset the connection, U is what was
                            unread when last looked at, see --sample-ms)
  CLOSE s c peer|sim        the connection was closed by the client or by the simulator
  RESTART s                 the server closed its port (--restart-at, restart step);
                            OPEN s when it listens again
  QUERY                     a discovery query arrived
  END                       the simulator stops
With --quiet only PORTS, REFUSED, DISCOVERY and END are printed.

Options:
  --servers N            number of servers (1)
  --port P               port of the first server, the others follow; 0: ephemeral (0)
  --refused N            also reserve N ports with no listener; connecting is refused
  --password TEXT        require this password; a missing or wrong one gets the prompt
  --prompt               send the password prompt on every connection
  --error TYPE           answer the first command of a connection with error TYPE
                         (65280 or 65282; any number is sent as given)
  --error-count K        ... on the first K connections of each server (1)
  --buffered N           buffered events each server holds at start (0); a fetch sends
                         them, the client's 770 removes them
  --refill N             after each fetch, N new buffered events (0)
  --direct N             direct events sent on each connection after 802 (0)
  --rate R               direct events per second and connection; 0: as fast as
                         the connection takes them (0)
  --length L             length of every event message, 25 to 65535 (25); bytes after
                         the record are filler
  --invalid-every K      every K-th generated event has month 13 (0: none)
  --fragment N           write in pieces of at most N bytes (0: whole)
  --fragment-gap MS      pause between two pieces (2)
  --close-after-bytes N  close a connection after N bytes have been sent on it
  --close-after-events N close a connection after N event messages have been sent
  --script FILE          run FILE on every connection instead of the standard replies
  --restart-at MS        close every port and connection MS after start ...
  --restart-gap MS       ... and listen again on the same ports MS later (500)
  --discovery PORT       answer discovery queries ("Version 1.03") on UDP PORT of a
                         loopback address; 0: ephemeral
  --discovery-address A  the loopback address to bind (127.0.0.1); others are refused
  --discovery-reply LIST replies per query, comma-separated: valid[=A.B.C.D] (the
                         address announced, 127.0.0.1 by default), badmagic, nobit,
                         zero, long (too long), short; (valid)
  --duration MS          stop after MS (30000)
  --max-connections N    stop once N connections have ended (0: no limit)
  --sample-ms MS         look at a connection's unread bytes at most every MS while
                         some are unread, for the SENT line of a reset (100)
  --quiet                print only the port lines and END
  --recv-times           end every RECV line with the time the message came
  --help                 this text

Script (--script): one step per line, # starts a comment. Each step waits until the
output of the step before has been written. Steps after a line "connection N" apply to
connection N of each server only; steps before any such line to every other connection.
  expect TYPE                        wait for a message of TYPE from the client
  ack                                802 of length 8
  direct D TAG YY MM DD R HH MI SS F [len L]
  buffered D TAG YY MM DD R HH MI SS F [len L]
                                     a 768 or 769 event: direction, tag id as 16 hex
                                     digits (most significant first), year - 2000,
                                     month, day, reserved byte, hour, minute, second,
                                     filter set; message length L (25)
  end                                769 of length 8 (no further buffered events)
  bufend                             770 of length 8
  msg TYPE LEN [BYTE]                a message of TYPE and LEN, payload filled with BYTE
  prompt                             the password prompt "PASSWD?" and a zero byte
  raw HEX                            bytes as hexadecimal digits
  events N                           N generated direct events
  fragment N                         write the following output in pieces of N bytes
  wait MS                            pause
  close                              close the connection
  restart MS                         close the server's port and all its connections,
                                     listen again MS later
)";
}

bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            o.help = true;
            continue;
        }
        if (const FlagOption* flag = FindFlagOption(name)) {
            o.*flag->field = true;
            continue;
        }
        const NumberOption* number = FindNumberOption(name);
        if (!number && !IsTextOption(name)) {
            error = "unknown option " + name;
            return false;
        }
        if (i + 1 >= argc) {
            error = "missing value for " + name;
            return false;
        }
        const char* value = argv[++i];
        std::string why;
        if (number ? !ReadNumberOption(*number, value, o) : !ReadTextOption(name, value, o, why)) {
            error = why.empty() ? "bad value for " + name + ": " + value : why;
            return false;
        }
    }
    if (o.discoveryReplies.empty()) {
        o.discoveryReplies.push_back({"valid", 0x7F000001});
    }
    return true;
}

} // namespace sim
