// The descriptor limit of the process. A thousand server connections need more than the
// usual soft limit of 1,024 descriptors.
#pragma once

namespace platform {

// Raises the soft limit on open descriptors to the hard limit; returns the soft limit in
// effect afterwards (-1 when it cannot be read).
long RaiseFileLimit();

// The soft limit in effect (-1 when it cannot be read; a very large value for none).
long FileLimit();

// The descriptors the process holds open now (-1 when that cannot be read).
long OpenDescriptorCount();

} // namespace platform
