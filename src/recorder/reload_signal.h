// SIGHUP asks veltrana-recorder to read its configuration again, as services do; it no
// longer ends the program. The handler only writes a byte to a socket pair; the event
// loop calls the reload.
#pragma once

#include <functional>

namespace recorder {

// Installs the handler (after the termination signals, whose SIGHUP it replaces); reload
// then runs in the event loop once per burst of signals.
void InstallReloadSignal(std::function<void()> reload);

} // namespace recorder
