// The reason of a failed file operation as the user reads it: the C library's text when
// it speaks the user's language (its messages follow LANG), else the program's own text
// for the common cases, since the rest of the message is in the program's language.
#pragma once

#include <string>

namespace platform {

// The text for errno value error. The library's text is taken when it is translated (it
// differs from the library's untranslated text); otherwise no permission, no space,
// no such file or folder, a folder where a file belongs and a read-only file system get the
// framework's reasons, and any other error the library's text.
std::string SystemErrorText(int error);

} // namespace platform
