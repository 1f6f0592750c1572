#include "machine/sequencer.h"

namespace k1804 {
namespace {

// The stack grows downwards; StackPointer names the slot the next push writes.
void Push(MachineState& m, uint8_t value) {
  if (m.StackPointer == 255) return;  // four return addresses held: the push is lost
  m.AddressStack[m.StackPointer] = value;
  --m.StackPointer;
}

uint8_t Top(const MachineState& m) {
  if (m.StackPointer == 4) return 0;  // one pop more than pushes already done
  return m.AddressStack[static_cast<uint8_t>(m.StackPointer + 1)];
}

uint8_t Pop(MachineState& m) {
  if (m.StackPointer == 4) return 0;
  ++m.StackPointer;
  return m.AddressStack[m.StackPointer];
}

void Count(MachineState& m, PathMarks& marks) {
  ++m.MicroCounter;
  marks[MarkNextFromCounter] = true;
}

void Branch(MachineState& m, PathMarks& marks) {
  m.MicroCounter = m.BR;
  marks[MarkNextFromBR] = true;
}

void FromTop(MachineState& m, PathMarks& marks) {
  m.MicroCounter = Top(m);
  marks[MarkNextFromStack] = true;
}

void PushNext(MachineState& m, PathMarks& marks) {
  ++m.MicroCounter;
  Push(m, m.MicroCounter);
  marks[MarkStackPush] = true;
}

void BranchIf(bool taken, MachineState& m, PathMarks& marks) {
  if (taken)
    Branch(m, marks);
  else
    Count(m, marks);
}

}  // namespace

void SelectNextAddress(MachineState& m, PathMarks& marks) {
  const auto& latch = m.StatusLatch;
  switch (m.CA) {
    case 0: BranchIf(latch[LatchZ] == 0, m, marks); break;
    case 1: Branch(m, marks); break;
    case 2: Count(m, marks); break;
    case 3:
      m.MicroCounter = m.ExternalAddress;
      marks[MarkNextFromExternal] = true;
      break;
    case 4:
      if (latch[LatchZ] == 0) {
        PushNext(m, marks);
        Branch(m, marks);
      } else {
        Count(m, marks);
      }
      break;
    case 5:
      PushNext(m, marks);
      Branch(m, marks);
      break;
    case 6:
      m.MicroCounter = Pop(m);
      marks[MarkNextFromStack] = true;
      break;
    case 7: FromTop(m, marks); break;
    case 8:
    case 11:
      if (latch[m.CA == 8 ? LatchZ : LatchCY] == 0) {
        FromTop(m, marks);
      } else {
        Pop(m);
        Count(m, marks);
      }
      break;
    case 9: PushNext(m, marks); break;
    case 10:
      Count(m, marks);
      Pop(m);
      break;
    case 12: BranchIf(latch[LatchZ] == 1, m, marks); break;
    case 13: BranchIf(latch[LatchF3] == 1, m, marks); break;
    case 14: BranchIf(latch[LatchOVR] == 1, m, marks); break;
    case 15: BranchIf(latch[LatchCY] == 1, m, marks); break;
    default: break;
  }
  if (m.MicroCounter > 15) m.MicroCounter = 0;
}

}  // namespace k1804
