#pragma once
// The address sequencer with its return stack: the next MicroCounter from the
// jump code CA, BR, the status latch, the stack and ExternalAddress.
//
// The step is defined here, inline, for a batch of cycles (see alu_slice.h).
#include "machine/machine_state.h"
#include "machine/microinstruction.h"

namespace k1804 {
namespace sequencer {

// The stack grows downwards; StackPointer names the slot the next push writes.
[[gnu::always_inline]] inline void Push(MachineScalars& m, AddressStackCells& stack,
                                        uint8_t value) {
  if (m.StackPointer == 255) return;  // four return addresses held: the push is lost
  stack[m.StackPointer] = value;
  --m.StackPointer;
}

[[gnu::always_inline]] inline uint8_t Top(const MachineScalars& m, const AddressStackCells& stack) {
  if (m.StackPointer == 4) return 0;  // one pop more than pushes already done
  return stack[static_cast<uint8_t>(m.StackPointer + 1)];
}

[[gnu::always_inline]] inline uint8_t Pop(MachineScalars& m, const AddressStackCells& stack) {
  if (m.StackPointer == 4) return 0;
  ++m.StackPointer;
  return stack[m.StackPointer];
}

// The next MicroCounter; ORs the marks of the paths it came by into marks.
// kInTables as for the ALU slice's steps.
template <bool kInTables = false>
[[gnu::always_inline]] inline void SelectNext(MachineScalars& m, const MicroFields& f,
                                              AddressStackCells& stack, uint32_t& marks) {
  const auto& latch = m.StatusLatch;
  auto count = [&] {
    ++m.MicroCounter;
    marks |= MarkBit(MarkNextFromCounter);
  };
  auto branch = [&] {
    m.MicroCounter = f.BR;
    marks |= MarkBit(MarkNextFromBR);
  };
  auto branchIf = [&](bool taken) {
    if (taken)
      branch();
    else
      count();
  };
  auto fromTop = [&] {
    m.MicroCounter = Top(m, stack);
    marks |= MarkBit(MarkNextFromStack);
  };
  auto pushNext = [&] {
    ++m.MicroCounter;
    Push(m, stack, m.MicroCounter);
    marks |= MarkBit(MarkStackPush);
  };
  switch (f.CA) {
    case 0: branchIf(latch[LatchZ] == 0); break;
    case 1: branch(); break;
    case 2: count(); break;
    case 3:
      m.MicroCounter = m.ExternalAddress;
      marks |= MarkBit(MarkNextFromExternal);
      break;
    case 4:
      if (latch[LatchZ] == 0) {
        pushNext();
        branch();
      } else {
        count();
      }
      break;
    case 5:
      pushNext();
      branch();
      break;
    case 6:
      m.MicroCounter = Pop(m, stack);
      marks |= MarkBit(MarkNextFromStack);
      break;
    case 7: fromTop(); break;
    case 8:
    case 11:
      if ((f.CA == 8 ? latch[LatchZ] : latch[LatchCY]) == 0) {
        fromTop();
      } else {
        Pop(m, stack);
        count();
      }
      break;
    case 9: pushNext(); break;
    case 10:
      count();
      Pop(m, stack);
      break;
    case 12: branchIf(latch[LatchZ] == 1); break;
    case 13: branchIf(latch[LatchF3] == 1); break;
    case 14: branchIf(latch[LatchOVR] == 1); break;
    case 15: branchIf(latch[LatchCY] == 1); break;
    default:
      if constexpr (kInTables) __builtin_unreachable();
      break;
  }
  if (m.MicroCounter > 15) m.MicroCounter = 0;
}

}  // namespace sequencer

void SelectNextAddress(MachineState& m, PathMarks& marks);

}  // namespace k1804
