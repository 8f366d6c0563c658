// SIGTERM, SIGINT and SIGHUP end the event loop, so a program stopped by the session, a
// service manager or Ctrl+C still runs its shutdown (recorders closed, settings kept).
#pragma once

namespace platform {

// Installs the handlers; call once after the QCoreApplication exists.
void QuitOnTerminationSignals();

} // namespace platform
