/*
 * Writes, removes and reads data sources through the ODBC installer library. That library keeps a
 * mode that selects the user's file, the system's or both, and it outlasts the single call.
 * Functions that work on one file hold a ConfigScope for their whole body; ReadDataSourceValue
 * sets no scope and counts on the mode being back at both. Reads go through buffers of fixed size,
 * so longer values are cut.
 */
#include "odbc/data_source_ini.h"

#include <odbcinst.h>

#include <algorithm>

#include <QString>

#include "odbc/user_odbc_ini.h"

namespace db {

namespace {

constexpr const char* kOdbcIni = "odbc.ini";
constexpr int kProfileBytes = 8192;

// Sets the installer's scope for the lifetime of the object; both scopes again after.
class ConfigScope {
public:
    explicit ConfigScope(int systemWide) {
        SQLSetConfigMode(systemWide ? ODBC_SYSTEM_DSN : ODBC_USER_DSN);
    }
    // Runs on every way out, early returns included. Without it a later ReadDataSourceValue would
    // search only the file used last.
    ~ConfigScope() { SQLSetConfigMode(ODBC_BOTH_DSN); }
    // A copy would reset the mode when it is destroyed, while the original still needs it.
    ConfigScope(const ConfigScope&) = delete;
    ConfigScope& operator=(const ConfigScope&) = delete;
};

bool SameKeyword(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// A keyword that the ini file can hold as one entry of the data source's own.
bool IsWritableKeyword(const std::string& keyword) {
    // These characters would end the keyword, open a section or start a comment or a new line.
    // Driver is written from WriteDataSource's own argument, so an attribute cannot replace it.
    return !keyword.empty() && keyword.find_first_of("=[]\r\n;") == std::string::npos &&
           !SameKeyword(keyword, "Driver") && !SameKeyword(keyword, "DSN");
}

// A line break would let the rest of the value stand as an entry of its own. "\r\n" becomes two
// blanks.
std::string OneLine(std::string value) {
    for (char& c : value) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return value;
}

// The NUL-separated list that SQLGetPrivateProfileString returns for a null entry.
std::vector<std::string> SplitKeywordList(const std::vector<char>& buffer, int length) {
    std::vector<std::string> keywords;
    // A negative length gives an empty list and a too large one stops before the buffer's last
    // byte. "A", NUL, "B", NUL, NUL yields A and B, as an empty entry ends the list.
    const char* end = buffer.data() + std::max(0, std::min(length, kProfileBytes - 1));
    for (const char* entry = buffer.data(); entry < end && *entry;) {
        keywords.emplace_back(entry);
        entry += keywords.back().size() + 1;
    }
    return keywords;
}

} // namespace

int WriteDataSource(const std::string& name, const std::string& driver,
                    const DataSourceAttributes& attributes, int systemWide) {
    // The scope has to stand before the first installer call. The tests below run in order, so the
    // user's file is made private before anything is written to it.
    const ConfigScope scope(systemWide);
    // The user's file may get a password now; the system's is meant for every user.
    if (name.empty() || !SQLValidDSN(name.c_str()) || (!systemWide && !KeepUserOdbcIniPrivate()) ||
        !SQLWriteDSNToIni(name.c_str(), driver.c_str())) {
        return 0;
    }
    for (const auto& [keyword, value] : attributes) {
        if (!IsWritableKeyword(keyword)) {
            continue;
        }
        if (!SQLWritePrivateProfileString(name.c_str(), keyword.c_str(), OneLine(value).c_str(),
                                          kOdbcIni)) {
            // What was written up to here, the driver and earlier attributes, stays in the file.
            return 0;
        }
    }
    return 1;
}

int RemoveDataSource(const std::string& name, int systemWide) {
    const ConfigScope scope(systemWide);
    // The rewritten file keeps the other data sources' passwords.
    if (!systemWide) {
        // The result is not checked: the removal goes on even when the file's permissions could
        // not be changed.
        KeepUserOdbcIniPrivate();
    }
    return !name.empty() && SQLRemoveDSNFromIni(name.c_str()) ? 1 : 0;
}

DataSourceAttributes ReadDataSourceAttributes(const std::string& name, int systemWide) {
    const ConfigScope scope(systemWide);
    DataSourceAttributes attributes;
    std::vector<char> buffer(kProfileBytes, '\0');
    // A null entry name asks for the list of keywords instead of one value.
    const int length = SQLGetPrivateProfileString(name.c_str(), nullptr, "", buffer.data(),
                                                  kProfileBytes, kOdbcIni);
    for (const std::string& keyword : SplitKeywordList(buffer, length)) {
        if (SameKeyword(keyword, "Driver")) {
            continue;
        }
        std::vector<char> value(kProfileBytes, '\0');
        SQLGetPrivateProfileString(name.c_str(), keyword.c_str(), "", value.data(), kProfileBytes,
                                   kOdbcIni);
        // Ends the text even if the buffer was filled completely, so a value holds at most 8191
        // bytes.
        value.back() = '\0';
        attributes.emplace_back(keyword, value.data());
    }
    return attributes;
}

// A missing keyword and one with an empty value both give an empty string, so callers cannot tell
// them apart.
std::string ReadDataSourceValue(const std::string& name, const std::string& keyword) {
    std::vector<char> value(kProfileBytes, '\0');
    SQLGetPrivateProfileString(name.c_str(), keyword.c_str(), "", value.data(), kProfileBytes,
                               kOdbcIni);
    value.back() = '\0';
    return value.data();
}

void SetAttribute(DataSourceAttributes& attributes, const std::string& keyword,
                  const std::string& value) {
    // Only the first match changes, and it keeps its place and its spelling of the keyword.
    for (auto& entry : attributes) {
        if (SameKeyword(entry.first, keyword)) {
            entry.second = value;
            return;
        }
    }
    attributes.emplace_back(keyword, value);
}

} // namespace db
