/*
 * Rewrites ODBC connection strings so that a psqlODBC connection gets wait limits and no
 * communication log. Each string is split into entries, the driver is resolved from them, and a
 * string whose driver is not recognised as PostgreSQL is refused or returned as it came.
 * BoundedLoginString builds a string and passes it to BoundedConnectionString, which lifts out the
 * pqopt entry, merges it through WithBoundedWaits and puts it back last. WithCommLogOff is a
 * separate path that only appends. The functions share no state, but they consult the ODBC ini
 * files for whatever the string leaves to its DSN.
 */
#include "odbc/bounded_waits.h"

#include <QString>

#include <vector>

#include "odbc/brace_quoted.h"
#include "odbc/data_source_ini.h"
#include "odbc/driver_attributes.h"

namespace db {

namespace {

constexpr const char* kPqOptKeyword = "pqopt";
constexpr const char* kCommLogKeyword = "CommLog";
// Either spelling counts as a setting of the log, so SetsCommLog looks for both, in the string and
// in the data source.
constexpr const char* kCommLogShortKeyword = "B3";

// The value serves lookups; the text is what gets written back, so entries that are not changed
// keep their exact spelling and braces.
struct Entry {
    std::string keyword;
    std::string value; // without its braces
    std::string text;  // as written, "keyword=value"
};

// Only the first argument is trimmed, so the keyword taken from user text goes first and the fixed
// one second: " dsn " matches "DSN".
bool SameKeyword(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).trimmed().compare(QString::fromStdString(b),
                                                       Qt::CaseInsensitive) == 0;
}

// keyword=value entries separated by ';'; a value in braces may hold ';', and "}}"
// stands for one '}' in it.
std::vector<Entry> SplitEntries(const std::string& text) {
    std::vector<Entry> entries;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = at;
        const std::size_t equals = text.find('=', at);
        const std::size_t semicolon = text.find(';', at);
        Entry entry;
        // No '=' before the next ';' means a piece without a value. In "abc;DSN=x" the ';' at 3
        // comes before the '=' at 7, so "abc" becomes an entry with an empty value, kept for the
        // sake of its text.
        if (equals == std::string::npos || (semicolon != std::string::npos && semicolon < equals)) {
            at = semicolon == std::string::npos ? text.size() : semicolon + 1;
            entry.keyword = text.substr(start, at - start);
        } else {
            entry.keyword = text.substr(start, equals - start);
            at = equals + 1;
            const bool braced = at < text.size() && text[at] == '{';
            if (braced) {
                // A doubled '}' adds one '}' and goes on, a single one ends the value: "{a}}b}"
                // gives "a}b". Without a closing brace the value runs to the end of the text.
                for (++at; at < text.size(); ++at) {
                    if (text[at] == '}') {
                        if (at + 1 < text.size() && text[at + 1] == '}') {
                            ++at;
                        } else {
                            ++at;
                            break;
                        }
                    }
                    entry.value.push_back(text[at]);
                }
            }
            // The search starts behind the closing brace, so a ';' inside the braces does not end
            // the entry.
            const std::size_t end = text.find(';', at);
            if (!braced) {
                entry.value =
                    text.substr(equals + 1, end == std::string::npos ? end : end - equals - 1);
            }
            at = end == std::string::npos ? text.size() : end + 1;
        }
        entry.text = text.substr(start, at - start);
        // The separator is dropped here and added again by whoever joins the entries. The empty
        // entries of ";;" vanish with it.
        if (!entry.text.empty() && entry.text.back() == ';') {
            entry.text.pop_back();
        }
        if (!entry.text.empty()) {
            entries.push_back(entry);
        }
    }
    return entries;
}

// The first match wins. The pointer refers into the vector and is valid only while that vector
// lives unchanged.
const Entry* Find(const std::vector<Entry>& entries, const char* keyword) {
    for (const Entry& entry : entries) {
        if (SameKeyword(entry.keyword, keyword)) {
            return &entry;
        }
    }
    return nullptr;
}

// The keywords that a libpq option text sets; a quoted value may hold blanks.
std::vector<std::string> OptionKeywords(const std::string& options) {
    std::vector<std::string> keywords;
    std::size_t at = 0;
    while (at < options.size()) {
        while (at < options.size() && options[at] == ' ') {
            ++at;
        }
        const std::size_t equals = options.find('=', at);
        // Trailing blanks or a last word without '=' end the scan; the keywords found so far still
        // count.
        if (at >= options.size() || equals == std::string::npos) {
            break;
        }
        keywords.push_back(options.substr(at, equals - at));
        at = equals + 1;
        bool quoted = false;
        for (; at < options.size() && (quoted || options[at] != ' '); ++at) {
            // A backslash takes the next character with it, so an escaped quote does not toggle
            // the quoting and an escaped blank does not end the value. The index may step past the
            // end here, which the loop conditions allow for.
            if (options[at] == '\\') {
                ++at;
            } else if (options[at] == '\'') {
                quoted = !quoted;
            }
        }
    }
    return keywords;
}

// DRIVER in the string outranks the data source's Driver. With neither the name is empty, which
// FormForDriver maps to Text, so the callers leave such a string alone.
std::string DriverOf(const std::vector<Entry>& entries) {
    const Entry* dsn = Find(entries, "DSN");
    const Entry* driver = Find(entries, "DRIVER");
    return driver ? driver->value : dsn ? ReadDataSourceValue(dsn->value, "Driver") : std::string();
}

// An entry in the string counts even when its value is empty, whereas an empty value in the data
// source counts as not set.
bool SetsCommLog(const std::vector<Entry>& entries) {
    if (Find(entries, kCommLogKeyword) || Find(entries, kCommLogShortKeyword)) {
        return true;
    }
    const Entry* dsn = Find(entries, "DSN");
    return dsn && (!ReadDataSourceValue(dsn->value, kCommLogKeyword).empty() ||
                   !ReadDataSourceValue(dsn->value, kCommLogShortKeyword).empty());
}

} // namespace

std::string WithBoundedWaits(const std::string& userOptions) {
    const std::pair<const char*, int> bounds[] = {
        {"keepalives", 1},
        {"keepalives_idle", kKeepaliveIdleSeconds},
        {"keepalives_interval", 1},
        {"keepalives_count", 3},
        {"tcp_user_timeout", kTcpUserTimeoutMs},
    };
    // Taken from the user's text alone, before any bound is appended. "keepalives=0" therefore
    // stays and is followed by "keepalives_idle=5 keepalives_interval=1 keepalives_count=3
    // tcp_user_timeout=1000".
    const std::vector<std::string> given = OptionKeywords(userOptions);
    std::string options = QString::fromStdString(userOptions).trimmed().toStdString();
    for (const auto& [keyword, value] : bounds) {
        bool set = false;
        for (const std::string& name : given) {
            set = set || SameKeyword(name, keyword);
        }
        if (!set) {
            options +=
                (options.empty() ? "" : " ") + std::string(keyword) + "=" + std::to_string(value);
        }
    }
    return options;
}

std::optional<std::string> BoundedConnectionString(const std::string& connectionString) {
    const std::vector<Entry> entries = SplitEntries(connectionString);
    const Entry* dsn = Find(entries, "DSN");
    if (FormForDriver(DriverOf(entries)) != DriverForm::PostgreSql) {
        return std::nullopt;
    }
    // A pqopt entry in the string replaces the data source's pqopt altogether, even when it is
    // empty; the two are not merged.
    const Entry* given = Find(entries, kPqOptKeyword);
    const std::string userOptions = given ? given->value
                                    : dsn ? ReadDataSourceValue(dsn->value, kPqOptKeyword)
                                          : std::string();
    std::string text;
    for (const Entry& entry : entries) {
        // Compared by address, so the entry left out is the very one whose options are merged
        // below.
        if (&entry != given) {
            text += entry.text + ";";
        }
    }
    // Must look at the original entries. For a psqlODBC data source that sets neither pqopt nor
    // the log, "DSN=a;UID=b" becomes "DSN=a;UID=b;CommLog=0;pqopt={...}".
    if (!SetsCommLog(entries)) {
        text += std::string(kCommLogKeyword) + "=0;";
    }
    // psqlODBC reads the braces of pqopt itself; the options hold no braces of their own.
    return text + kPqOptKeyword + "={" + WithBoundedWaits(userOptions) + "}";
}

std::string WithCommLogOff(const std::string& connectionString) {
    const std::vector<Entry> entries = SplitEntries(connectionString);
    if (FormForDriver(DriverOf(entries)) != DriverForm::PostgreSql || SetsCommLog(entries)) {
        return connectionString;
    }
    // Avoids a doubled separator: "DSN=a" and "DSN=a;" both become "DSN=a;CommLog=0".
    const bool ended = connectionString.empty() || connectionString.back() == ';';
    return connectionString + (ended ? "" : ";") + kCommLogKeyword + "=0";
}

std::optional<std::string> BoundedLoginString(const std::string& dataSourceName,
                                              const std::string& userName,
                                              const std::string& password) {
    std::string text = "DSN=" + dataSourceName;
    // Without a user name the password is dropped as well. A ';' in the name would end the UID
    // entry early and a leading '{' would be read as a quoted value, so such names give nullopt,
    // the same answer as for another driver.
    if (!userName.empty()) {
        // psqlODBC reads braces around the password only.
        if (userName.find(';') != std::string::npos || userName.front() == '{') {
            return std::nullopt;
        }
        // The quoting keeps a password with ';' or '}' in one piece when SplitEntries takes this
        // text apart again.
        text += ";UID=" + userName + ";PWD=" + BraceQuoted(password);
    }
    return BoundedConnectionString(text);
}

} // namespace db
