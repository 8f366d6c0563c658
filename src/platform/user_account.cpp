/*
 * Looks up the effective user's entry in the user database and supplies home folder and name from
 * it. AccountField does the lookup, and the public functions pick the field and settle what an
 * empty result means.
 */
#include "platform/user_account.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {

namespace {

// One field of the account's entry; empty when there is no entry or no such field.
template <typename Field> std::string AccountField(Field field) {
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it knows no limit, hence the fixed size.
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return {};
    }
    const char* value = field(*found);
    // The entry's strings lie in buffer, so the value is copied before buffer goes away.
    return value ? std::string(value) : std::string();
}

} // namespace

std::string AccountHomeFolder() {
    return AccountField([](const passwd& entry) { return entry.pw_dir; });
}

std::string AccountUserName() {
    const std::string name = AccountField([](const passwd& entry) { return entry.pw_name; });
    return name.empty() ? std::to_string(::geteuid()) : name;
}

std::string FillHomeFromAccount() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    const std::string account = AccountHomeFolder();
    // With no home in the database, HOME stays as it was and the result is empty.
    if (!account.empty()) {
        ::setenv("HOME", account.c_str(), 1);
    }
    return account;
}

} // namespace platform
