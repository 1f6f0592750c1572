#include "machine/cycle.h"

#include <cstddef>
#include <cstring>

#include "machine/alu_slice.h"
#include "machine/sequencer.h"

namespace k1804 {
namespace {

// The fields of the row last decoded at each address, with the cells they
// came from. ControlStore may be written by anyone at any time, so an entry
// serves only a row whose 32 cells equal those it was decoded from. A zeroed
// entry is the right decoding of an all-zero row.
struct DecodedRow {
  uint64_t cells[4];  // cell i in byte i mod 8 of word i div 8
  MicroFields fields;
};

thread_local std::array<DecodedRow, kAddresses> decodedRows{};

// Whether A to M follow one another in MachineState as in MicroFields, so that
// the fetch can copy them in one move.
constexpr bool kFieldsAdjacent =
    offsetof(MachineState, B) == offsetof(MachineState, A) + 1 &&
    offsetof(MachineState, D) == offsetof(MachineState, A) + 2 &&
    offsetof(MachineState, IS) == offsetof(MachineState, A) + 3 &&
    offsetof(MachineState, IF) == offsetof(MachineState, A) + 4 &&
    offsetof(MachineState, ID) == offsetof(MachineState, A) + 5 &&
    offsetof(MachineState, C0) == offsetof(MachineState, A) + 6 &&
    offsetof(MachineState, M) == offsetof(MachineState, A) + 7;

// Eight cells from cell first on, the first in the lowest byte.
inline uint64_t EightCells(const MicroWord& w, int first) {
  uint64_t cells;
  std::memcpy(&cells, w.data() + first, sizeof cells);
  return cells;
}

[[gnu::noinline]] void Decode(DecodedRow& e, const MicroWord& row, const uint64_t (&cells)[4]) {
  std::memcpy(e.cells, cells, sizeof e.cells);
  e.fields = DecodeMicroinstruction(row);
}

}  // namespace

void FetchMicroinstruction(MachineState& m, MicroprogramStore& store) {
  const unsigned address = m.MicroCounter & 15u;
  const MicroWord& row = store.ControlStore[address];
  const uint64_t cells[4] = {EightCells(row, 0), EightCells(row, 8), EightCells(row, 16),
                             EightCells(row, 24)};
  std::memcpy(store.EditRow.data(), cells, sizeof cells);
  DecodedRow& entry = decodedRows[address];
  if (((entry.cells[0] ^ cells[0]) | (entry.cells[1] ^ cells[1]) | (entry.cells[2] ^ cells[2]) |
       (entry.cells[3] ^ cells[3])) != 0)
    Decode(entry, row, cells);
  const MicroFields& f = entry.fields;
  if constexpr (kFieldsAdjacent) {
    std::memcpy(&m.A, &f.A, 8);
  } else {
    m.A = f.A;
    m.B = f.B;
    m.D = f.D;
    m.IS = f.IS;
    m.IF = f.IF;
    m.ID = f.ID;
    m.C0 = f.C0;
    m.M = f.M;
  }
  m.BR = f.BR;
  m.CA = f.CA;
}

void LatchStatus(MachineState& m) {
  // Only the codes that test nothing let the flags through to the latch.
  constexpr unsigned kUnconditional = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 5) | (1u << 6) |
                                      (1u << 7) | (1u << 9) | (1u << 10);
  if (m.CA < 16 && (kUnconditional >> m.CA) & 1u) {
    m.StatusLatch[LatchZ] = m.Z;
    m.StatusLatch[LatchF3] = m.F3;
    m.StatusLatch[LatchOVR] = m.OVR;
    m.StatusLatch[LatchCY] = m.CY;
  }
}

void BeginCycle(MachineState& m, PathMarks& marks, MicroprogramStore& store) {
  ClearPathMarks(marks);
  LatchStatus(m);
  m.YLatch = m.Y;
  m.PR0 = m.PQ0 = m.PR3 = m.PQ3 = 0;
  FetchMicroinstruction(m, store);
}

void FinishCycle(MachineState& m, PathMarks& marks) {
  ExecuteAluSlice(m, marks);
  SelectNextAddress(m, marks);
}

}  // namespace k1804
