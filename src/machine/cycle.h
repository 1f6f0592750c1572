#pragma once
// One clock cycle: the fetch, the status latch, the ALU slice with its shifter
// and the address sequencer. Pure: no screen, no keyboard.
//
// A cycle is one piece of code, cycle::Begin and cycle::Finish below. The
// run control, `k1804 run` and the diagrams take it either a step at a time
// (BeginCycle, FinishCycle: the machine in memory between the steps) or in a
// batch (RunCycles: the machine in registers from the first cycle to the last).
#include <cstdint>

#include "machine/alu_slice.h"
#include "machine/control_store.h"
#include "machine/machine_state.h"
#include "machine/microinstruction.h"
#include "machine/sequencer.h"

namespace k1804 {

// Only the jump codes that test nothing let the flags through to the latch,
// at the start of the next cycle.
constexpr bool LatchesStatus(uint8_t CA) {
  constexpr unsigned kUnconditional = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 5) | (1u << 6) |
                                      (1u << 7) | (1u << 9) | (1u << 10);
  return CA < 16 && ((kUnconditional >> CA) & 1u);
}

// A row decoded, with what follows from its fields alone.
struct DecodedRow {
  MicroFields fields{};
  uint32_t aluMarks = alu::PathMarksOf(MicroFields{});  // the slice's path marks
  bool latchesStatus = LatchesStatus(0);
};

// The rows of a memory decoded, with the cells each one was decoded from.
// At first, every row is the all-zero one.
struct DecodedRows {
  MemoryWords cells{};
  std::array<DecodedRow, kAddresses> rows{};
  uint16_t outsideTables = 0;  // bit a: a field of row a outside its table (see FieldsInTables)
};

// Whether each field holds a code of its table (as rows of zeros and ones do):
// then no step of the cycle meets a code it ignores.
constexpr bool FieldsInTables(const MicroFields& f) {
  return f.A < 16 && f.B < 16 && f.D < 16 && f.IS < 8 && f.IF < 8 && f.ID < 8 && f.C0 < 2 &&
         f.M < 4 && f.BR < 16 && f.CA < 16;
}

// The decoded rows of `memory`, brought up to date: a row is decoded again
// only when its cells have changed since. The table is kept per thread.
const DecodedRows& DecodedRowsOf(const MemoryWords& memory);

namespace cycle {

// The fields of the row fetched into the state.
[[gnu::always_inline]] inline void TakeFields(MachineScalars& m, const MicroFields& f) {
  m.A = f.A;
  m.B = f.B;
  m.D = f.D;
  m.IS = f.IS;
  m.IF = f.IF;
  m.ID = f.ID;
  m.C0 = f.C0;
  m.M = f.M;
  m.BR = f.BR;
  m.CA = f.CA;
}

// The parts of a cycle before the keyboard poll of the run control: latch the
// status when the row before allows it, YLatch := Y, clear the shift lines.
// (The fetch, the fields into the state, comes with it.)
[[gnu::always_inline]] inline void Begin(MachineScalars& m, bool latchStatus) {
  if (latchStatus) m.StatusLatch = {m.Z, m.F3, m.OVR, m.CY};
  m.YLatch = m.Y;
  m.PR0 = m.PQ0 = m.PR3 = m.PQ3 = 0;
}

// The parts after it: the ALU slice with its shifter, then the next address,
// on the fields of the row fetched; ORs the sequencer's path marks into marks.
// (kInTables: see alu_slice.h.)
template <bool kInTables = false>
[[gnu::always_inline]] inline void Finish(MachineScalars& m, const MicroFields& f,
                                          RegisterFileCells& registers, AddressStackCells& stack,
                                          uint32_t& marks) {
  alu::Execute<kInTables>(m, f, registers);
  sequencer::SelectNext<kInTables>(m, f, stack, marks);
}

}  // namespace cycle

// EditRow := row MicroCounter of ControlStore, decoded into the state.
void FetchMicroinstruction(MachineState& m, MicroprogramStore& store);
// The latch by the jump code in the state (that of the row before).
void LatchStatus(MachineState& m);

// A cycle a step at a time. BeginCycle: the marks cleared, cycle::Begin, the
// row at MicroCounter fetched. FinishCycle: cycle::Finish on the fields in
// the state, with the slice's marks.
void BeginCycle(MachineState& m, PathMarks& marks, MicroprogramStore& store);
void FinishCycle(MachineState& m, PathMarks& marks);

struct CycleRun {
  uint64_t cycles = 0;      // whole cycles made
  bool pastEnd = false;     // the last one left MicroCounter past LastUsedAddress
  uint8_t lastAddress = 0;  // the address the last one was fetched from
};

constexpr uint16_t kAllRows = 0xFFFF;

// Whole cycles back to back, each what BeginCycle then FinishCycle make of
// it, with the machine held in locals from the first to the last: at most
// maxCycles, none after one that leaves MicroCounter past
// store.LastUsedAddress, and none from a row outside `rows` (bit a for
// address a; the batch stops before it). The state, the marks of the last
// cycle and EditRow are stored back at the end.
//
// Whatever must see every cycle of a run (a history of states, say) belongs in
// this loop, before cycle::Begin, as the rows test is.
namespace cycle {

// RunCycles, told whether every field is within its table: the compiler then
// leaves out the tests for codes outside them.
template <bool kFieldsInTables, bool kAllRowsRun>
CycleRun RunBatch(const DecodedRows& decoded, MachineState& machine, PathMarks& pathMarks,
                  MicroprogramStore& store, uint64_t maxCycles, uint16_t rows) {
  const uint8_t lastUsed = store.LastUsedAddress;
  // The scalars apart from the arrays, so that they can live in registers; the
  // fields stay in the decoded row and go into the state once, at the end.
  MachineScalars m = machine;
  RegisterFileCells registers = machine.RegisterFile;
  AddressStackCells stack = machine.AddressStack;
  uint32_t marks = pathMarks.bits;
  bool latchStatus = LatchesStatus(m.CA);
  const DecodedRow* row = nullptr;
  CycleRun run;
  // MicroCounter stays below 16 once a cycle has set it.
  if (m.MicroCounter < kAddresses) {
    while (run.cycles < maxCycles && (kAllRowsRun || ((rows >> m.MicroCounter) & 1u))) {
      row = &decoded.rows[m.MicroCounter];
      Begin(m, latchStatus);
      marks = row->aluMarks;
      Finish<kFieldsInTables>(m, row->fields, registers, stack, marks);
      latchStatus = row->latchesStatus;
      ++run.cycles;
      if (m.MicroCounter > lastUsed) {
        run.pastEnd = true;
        break;
      }
    }
  }
  if (row) {
    run.lastAddress = static_cast<uint8_t>(row - decoded.rows.data());
    TakeFields(m, row->fields);
    store.EditRow = store.ControlStore[run.lastAddress];
  }
  static_cast<MachineScalars&>(machine) = m;
  machine.RegisterFile = registers;
  machine.AddressStack = stack;
  pathMarks.bits = marks;
  return run;
}

}  // namespace cycle

inline CycleRun RunCycles(MachineState& machine, PathMarks& pathMarks, MicroprogramStore& store,
                          uint64_t maxCycles, uint16_t rows = kAllRows) {
  const DecodedRows& decoded = DecodedRowsOf(store.ControlStore);
  const bool inTables = decoded.outsideTables == 0;
  if (rows == kAllRows)
    return inTables
               ? cycle::RunBatch<true, true>(decoded, machine, pathMarks, store, maxCycles, rows)
               : cycle::RunBatch<false, true>(decoded, machine, pathMarks, store, maxCycles, rows);
  return inTables
             ? cycle::RunBatch<true, false>(decoded, machine, pathMarks, store, maxCycles, rows)
             : cycle::RunBatch<false, false>(decoded, machine, pathMarks, store, maxCycles, rows);
}

}  // namespace k1804
