#include "platform/os_version.h"

namespace platform {

// The number answers one question only: does the system's message box wrap long lines on
// its own? Older Windows message boxes (major version 5 and below) did not, so the program
// breaks lines itself there. The Qt message box used here wraps its text like the boxes of
// version 6 and later, so the answer is fixed. The kernel version (uname) is not used: it
// counts something else and would turn wrapping on for kernels before 6.
int OsMajorVersion() {
    return 6;
}

} // namespace platform
