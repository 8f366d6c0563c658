#include "config/password_exposure.h"

#include <algorithm>

#include "config/rfid_server.h"
#include "platform/private_files.h"

namespace config {

bool PasswordsReadableByOthers(const std::string& path,
                               const std::vector<std::unique_ptr<RfidServer>>& servers) {
    const bool holdsPasswords = std::any_of(servers.begin(), servers.end(), [](const auto& server) {
        return server && !server->password.empty();
    });
    return holdsPasswords && platform::ReadableByOthers(path);
}

} // namespace config
