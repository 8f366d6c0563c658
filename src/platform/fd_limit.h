// The descriptor limit of the process. A thousand server connections need more than the
// usual soft limit of 1,024 descriptors.
#pragma once

namespace platform {

// Raises the soft limit on open descriptors to the hard limit; returns the soft limit in
// effect afterwards (-1 when it cannot be read).
long RaiseFileLimit();

} // namespace platform
