#include "platform/system_error_text.h"

#include <locale.h>

#include <cerrno>
#include <cstring>

#include "platform/framework_texts.h"

namespace platform {

namespace {

// The library's text without translation: that of the "C" locale.
std::string UntranslatedText(int error) {
    static const locale_t untranslated = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    return untranslated ? ::strerror_l(error, untranslated) : std::string();
}

// The framework's reason for the common failures; empty for the others.
const std::string& OwnReason(int error) {
    static const std::string none;
    switch (error) {
    case EACCES:
    case EPERM:
        return Texts().noPermissionReason;
    case ENOSPC:
    case EDQUOT:
        return Texts().noSpaceReason;
    case ENOENT:
    case ENOTDIR:
        return Texts().noSuchFileReason;
    case EROFS:
        return Texts().readOnlyReason;
    case EISDIR:
        return Texts().pathIsFolder;
    default:
        return none;
    }
}

} // namespace

std::string SystemErrorText(int error) {
    const std::string library = std::strerror(error);
    if (library != UntranslatedText(error)) {
        return library;
    }
    const std::string& own = OwnReason(error);
    return own.empty() ? library : own;
}

} // namespace platform
