#include "config/password_exposure.h"

#include <algorithm>

#include "config/rfid_server.h"
#include "platform/private_files.h"
#include "res/filled_text.h"
#include "res/strings.h"

namespace config {

bool PasswordsReadableByOthers(const std::string& path,
                               const std::vector<std::unique_ptr<RfidServer>>& servers) {
    const bool holdsPasswords = std::any_of(servers.begin(), servers.end(), [](const auto& server) {
        return server && !server->password.empty();
    });
    return holdsPasswords && platform::ReadableByOthers(path);
}

std::string PasswordExposureWarning(const std::string& path) {
    return res::Filled(res::LoadStr(res::str::PasswordsReadableByOthers), {path, path});
}

bool CPasswordExposureWarnings::IsNew(const std::string& path,
                                      const std::vector<std::unique_ptr<RfidServer>>& servers) {
    return !path.empty() && PasswordsReadableByOthers(path, servers) && warned.insert(path).second;
}

} // namespace config
