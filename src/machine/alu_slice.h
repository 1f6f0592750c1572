#pragma once
// The ALU slice: register file, operand selection, function, flags,
// destinations, and the shifter on its write-back and Q paths.
#include "machine/machine_state.h"

namespace k1804 {

void ExecuteAluSlice(MachineState& m, PathMarks& marks);
void ShiftRightWithQ(MachineState& m);
void ShiftRight(MachineState& m);
void ShiftLeftWithQ(MachineState& m);
void ShiftLeft(MachineState& m);

}  // namespace k1804
