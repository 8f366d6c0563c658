#include "odbc/user_odbc_ini.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace db {

namespace {

constexpr mode_t kOwnerReadWrite = S_IRUSR | S_IWUSR;
constexpr mode_t kGroupAndOthers = S_IRWXG | S_IRWXO;
constexpr mode_t kPermissionBits = 07777;

} // namespace

std::string UserOdbcIniPath() {
    if (const char* chosen = std::getenv("ODBCINI"); chosen && *chosen) {
        return chosen;
    }
    // The installer takes the account's home folder, not $HOME, and "/home" without one.
    const passwd* account = ::getpwuid(::getuid());
    const std::string home = account && account->pw_dir ? account->pw_dir : "/home";
    return home + "/.odbc.ini";
}

bool KeepUserOdbcIniPrivate() {
    // Created owner-only and never emptied here: the installer writes the content.
    const int file =
        ::open(UserOdbcIniPath().c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, kOwnerReadWrite);
    if (file < 0) {
        return false;
    }
    struct stat status {};
    bool isPrivate = ::fstat(file, &status) == 0;
    if (isPrivate && (status.st_mode & kGroupAndOthers)) {
        isPrivate = ::fchmod(file, status.st_mode & kPermissionBits & ~kGroupAndOthers) == 0;
    }
    ::close(file);
    return isPrivate;
}

} // namespace db
