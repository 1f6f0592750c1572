#include "machine/alu_slice.h"

namespace k1804 {

void ExecuteAluSlice(MachineState& m, PathMarks& marks) {
  const MicroFields f = FieldsOf(m);
  alu::Execute(m, f, m.RegisterFile);
  // Y shows F unless this call, or one before it on the same marks, took Y from A.
  uint32_t slice = alu::PathMarksOf(f);
  if (marks.bits & MarkBit(MarkYFromA)) slice &= ~MarkBit(MarkYFromF);
  marks.bits |= slice;
}

void ShiftRightWithQ(MachineState& m) { alu::ShiftRightWithQ(m, m.M); }
void ShiftRight(MachineState& m) { alu::ShiftRight(m, m.M); }
void ShiftLeftWithQ(MachineState& m) { alu::ShiftLeftWithQ(m, m.M); }
void ShiftLeft(MachineState& m) { alu::ShiftLeft(m, m.M); }

}  // namespace k1804
