#pragma once
// One clock cycle: the fetch, the status latch, the ALU slice with its shifter
// and the address sequencer. Pure: no screen, no keyboard.
#include "machine/alu_slice.h"
#include "machine/control_store.h"
#include "machine/machine_state.h"
#include "machine/sequencer.h"

namespace k1804 {

// EditRow := row MicroCounter of ControlStore, decoded into the state.
void FetchMicroinstruction(MachineState& m, MicroprogramStore& store);
void LatchStatus(MachineState& m);

// The parts of a cycle before the keyboard poll of the run control: clear the
// marks, latch the status, YLatch := Y, clear the shift lines, fetch.
void BeginCycle(MachineState& m, PathMarks& marks, MicroprogramStore& store);
// The parts after it: the ALU slice with its shifter, then the next address.
void FinishCycle(MachineState& m, PathMarks& marks);

}  // namespace k1804
