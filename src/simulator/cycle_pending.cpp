// Temporary weak placeholders until the cycle lands; removed then.
#include "simulator/cycle.h"

namespace k1804 {
__attribute__((weak)) void BeginCycle(MachineState&, PathMarks&, MicroprogramStore&) {}
__attribute__((weak)) void FinishCycle(MachineState& m, PathMarks&) { m.MicroCounter = 16; }
}  // namespace k1804
