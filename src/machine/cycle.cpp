/*
 * Runs a clock cycle one step at a time and keeps the decoded rows that the stepped and batched
 * cycles share. The fetch copies a row's decoded fields into the state, and the finishing step
 * reads them back from there, so BeginCycle comes before FinishCycle.
 */
#include "machine/cycle.h"

#include <cstring>

namespace k1804 {
namespace {

// The rows as last decoded, whichever memory they came from: a row whose
// cells are the same decodes the same.
thread_local DecodedRows decodedRows;

const DecodedRow& DecodedRowAt(const MemoryWords& memory, unsigned address) {
  DecodedRows& d = decodedRows;
  if (d.cells[address] != memory[address]) {
    d.cells[address] = memory[address];
    DecodedRow& row = d.rows[address];
    row.fields = DecodeMicroinstruction(memory[address]);
    row.aluMarks = alu::PathMarksOf(row.fields);
    row.latchesStatus = LatchesStatus(row.fields.CA);
    const uint16_t bit = static_cast<uint16_t>(1u << address);
    // Row 3 owns bit 0x0008; it is cleared again once the row decodes within the tables, since
    // RunCycles takes its shorter path only when the whole mask is 0.
    d.outsideTables = static_cast<uint16_t>(FieldsInTables(row.fields) ? d.outsideTables & ~bit
                                                                       : d.outsideTables | bit);
  }
  return d.rows[address];
}

}  // namespace

const DecodedRows& DecodedRowsOf(const MemoryWords& memory) {
  if (std::memcmp(&decodedRows.cells, &memory, sizeof memory) != 0)
    for (unsigned a = 0; a < kAddresses; ++a) DecodedRowAt(memory, a);
  // This is the thread's one table: a later call with other cells rewrites it in place.
  return decodedRows;
}

void FetchMicroinstruction(MachineState& m, MicroprogramStore& store) {
  const unsigned address = m.MicroCounter & 15u;
  store.EditRow = store.ControlStore[address];
  cycle::TakeFields(m, DecodedRowAt(store.ControlStore, address).fields);
}

void LatchStatus(MachineState& m) {
  if (LatchesStatus(m.CA)) m.StatusLatch = {m.Z, m.F3, m.OVR, m.CY};
}

void BeginCycle(MachineState& m, PathMarks& marks, MicroprogramStore& store) {
  ClearPathMarks(marks);
  // Must come before the fetch, which overwrites the CA tested here.
  cycle::Begin(m, LatchesStatus(m.CA));
  FetchMicroinstruction(m, store);
}

void FinishCycle(MachineState& m, PathMarks& marks) {
  const MicroFields f = FieldsOf(m);
  marks.bits |= alu::PathMarksOf(f);
  cycle::Finish(m, f, m.RegisterFile, m.AddressStack, marks.bits);
}

}  // namespace k1804
