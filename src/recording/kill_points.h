// Kill points: named moments of the storing path where a test kills the program, to see
// that no moment loses or doubles an event. VELTRANA_KILL_AT=<name>:<n> raises SIGKILL
// the n-th time the moment <name> comes; without it (always, outside of tests) a kill
// point costs one comparison.
//   rows       the rows of a transaction are inserted, its journal position not yet written
//   position   the position is written, the transaction not yet committed
//   committed  the commit has returned, the journal does not know it yet
#pragma once

namespace recording {

void KillPoint(const char* name);

} // namespace recording
