#pragma once
// The address sequencer with its return stack: the next MicroCounter from the
// jump code CA, BR, the status latch, the stack and ExternalAddress.
#include "machine/machine_state.h"

namespace k1804 {

void SelectNextAddress(MachineState& m, PathMarks& marks);

}  // namespace k1804
