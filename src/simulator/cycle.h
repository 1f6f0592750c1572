#pragma once
// One clock cycle of the ALU slice, its shifter and the address sequencer.
// Pure: no screen, no keyboard.
#include "simulator/control_store.h"
#include "simulator/machine_state.h"

namespace k1804 {

// EditRow := row MicroCounter of ControlStore, decoded into the state.
void FetchMicroinstruction(MachineState& m, MicroprogramStore& store);
void ExecuteAluSlice(MachineState& m, PathMarks& marks);
void ShiftRightWithQ(MachineState& m);
void ShiftRight(MachineState& m);
void ShiftLeftWithQ(MachineState& m);
void ShiftLeft(MachineState& m);
void LatchStatus(MachineState& m);
void SelectNextAddress(MachineState& m, PathMarks& marks);

// The parts of a cycle before the keyboard poll of the run control: clear the
// marks, latch the status, YLatch := Y, clear the shift lines, fetch.
void BeginCycle(MachineState& m, PathMarks& marks, MicroprogramStore& store);
// The parts after it: the ALU slice with its shifter, then the next address.
void FinishCycle(MachineState& m, PathMarks& marks);

}  // namespace k1804
