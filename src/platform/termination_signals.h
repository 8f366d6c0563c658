// SIGTERM, SIGINT and SIGHUP end the program through its normal shutdown, so a program
// stopped by the session, a service manager or Ctrl+C still stops recording in order and
// keeps its settings. The signal ends every running event loop, the nested ones of open
// dialogs and message boxes included (also those of start-up, before the main loop);
// main() then sees TerminationRequested() and shuts down. A second signal of the same
// kind ends the program at once.
#pragma once

namespace platform {

// Installs the handlers; call once after the QCoreApplication exists.
void InstallTerminationSignals();

// True once a termination signal has been handled by an event loop.
bool TerminationRequested();

// For work that holds the event loop a while: looks for a signal that no event loop has
// handled yet and handles it as the loop would (so the running loops end once the work
// returns); true once a termination has been requested.
bool PollTerminationSignal();

// Makes every modal loop that is opened from now on return at once, so that the
// shutdown after a signal asks no question.
void RefuseFurtherModalLoops();

} // namespace platform
