#include "datasource/login_help.h"

#include <strings.h>

#include "odbc/data_source_ini.h"
#include "res/strings.h"

namespace db {

namespace {

// The keywords of a user name in the drivers' entries.
constexpr const char* kUserKeywords[] = {"UID", "Username", "User"};
// What libpq answers when the server wants a password and none was given.
constexpr const char* kNoPasswordSupplied = "no password supplied";

} // namespace

std::string DataSourceUserName(const std::string& dataSourceName) {
    for (const int systemWide : {0, 1}) {
        const DataSourceAttributes attributes =
            ReadDataSourceAttributes(dataSourceName, systemWide);
        if (attributes.empty()) {
            continue;
        }
        for (const char* keyword : kUserKeywords) {
            for (const auto& [key, value] : attributes) {
                if (strcasecmp(key.c_str(), keyword) == 0 && !value.empty()) {
                    return value;
                }
            }
        }
        // The entry found is the one the driver manager uses: the system's does not count.
        return {};
    }
    return {};
}

std::string WithPasswordHint(const std::string& message) {
    if (message.find(kNoPasswordSupplied) == std::string::npos) {
        return message;
    }
    return message + "\n\n" + res::LoadStr(res::str::NoPasswordSupplied);
}

} // namespace db
