#pragma once
// The rules of the run control, apart from any drawing: the resets, the start
// of a run and its end. The editor's run control calls them and then draws;
// `k1804 run` calls them alone.
#include "run/simulation.h"

namespace k1804 {

// The data reset: registers, Q, flags, latches, the stack and the fields
// cleared, MicroCounter := ExternalAddress, no run under way; the path marks
// cleared but for the external-address mark of a named microprogram.
void ResetMachineData(Simulation& s, bool fileNamed);

// The full reset: the data reset, the memory and the working row cleared, the
// switches, counters and run flags back to their first values, automatic mode.
// The microprogram counts as unnamed afterwards.
void ResetWholeMachine(Simulation& s);

// A run under way from ExternalAddress, nothing edited since its start.
void BeginRun(Simulation& s);
// A fresh start, as F6 makes it before the first cycle: the data reset, then
// BeginRun.
void StartRunAfresh(Simulation& s, bool fileNamed);

// The end-of-run rule, applied once the run has stopped at StopAddress: past
// the last used address the run is finished, MicroCounter goes back to the
// start address and the next-address marks show the external address.
// Returns whether the run is finished.
bool ApplyEndOfRun(Simulation& s);

// StopAddress := MicroCounter, then the end-of-run rule.
bool StopRun(Simulation& s);

}  // namespace k1804
