#pragma once
// Cycles by translated rows: the automatic run's fast form of RunCycles.
//
// Why it exists: the plain cycle (cycle.h) reads every field of the row at
// every step and keeps each part of the state, the temporaries too, exact at
// every cycle; a long run spends its time in four dispatches on field codes a
// cycle. Here each row of the memory, once decoded, picks a handler made for
// its operand sources, function class, destination and jump class (one of
// the template instances in translated_cycles.cpp); the handler takes the
// rest of the row (A, B, D, C0, BR, the shift inputs) as constants, jumps to
// the handler of the next row itself, and keeps in locals only what a later
// cycle reads: the registers, Q, Y, the flags as the latch will take them,
// the latch, the stack and MicroCounter.
//
// How it stays exact: the plain cycle remains the one definition of
// behaviour. A handler first works out the next address (which needs nothing
// of this cycle's slice); when that row may not be translated (a field
// outside its table, a row outside `rows`, past LastUsedAddress) or this is
// the batch's last cycle, the state is stored back as it stood before this
// cycle and the plain cycle makes it, which writes every temporary, the
// marks, the fields and EditRow. So a batch ends, at a stop, a breakpoint
// or a look at the keyboard alike, with the plain cycle. So the state after every batch is the one
// RunCycles leaves, and rows with odd codes only ever run the plain cycle.
// A state that only odd rows make (an OVR over 1, say) runs plain cycles
// until a cycle of an in-table row has written it over. A differential test
// (tests/machine/translated_cycles_test.cpp) and the fuzz oracle hold the two against
// each other.
//
// The rows are translated once per memory, bounds and external address, and
// kept (per thread) for the next batch: the run control makes one every few
// hundred cycles. The page's build makes the handlers the cases of one
// switch instead (see the .cpp), which k1804_page_handlers_tests holds
// against the plain cycle natively.
#include <cstdint>

#include "machine/control_store.h"
#include "machine/cycle.h"
#include "machine/machine_state.h"

namespace k1804 {

// What RunCycles makes of the same arguments, state for state.
CycleRun RunTranslatedCycles(MachineState& machine, PathMarks& pathMarks, MicroprogramStore& store,
                             uint64_t maxCycles, uint16_t rows = kAllRows);

}  // namespace k1804
