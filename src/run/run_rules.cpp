/*
 * Puts the machine, its memory and the run control into the states in which a run starts and ends.
 * Both resets clear the machine's data through one table of fields, but the data reset leaves the
 * microprogram and the switches alone. Opening a run copies the external address to
 * RunStartAddress, and the end-of-run rule sends MicroCounter back there. That rule judges by
 * StopAddress, which must therefore be stored first, as StopRun does.
 */
#include "run/run_rules.h"

namespace k1804 {
namespace {

// The fields of kStateFields that the data reset clears, and the stack emptied.
void ClearDataFields(MachineState& m) {
  for (const StateField& field : kStateFields) {
    if (!field.clearedByDataReset) continue;
    switch (field.kind) {
      case StateFieldKind::Byte: m.*(field.byte) = 0; break;
      case StateFieldKind::RegisterFile: m.RegisterFile.fill(0); break;
      case StateFieldKind::StatusLatch: m.StatusLatch.fill(0); break;
      case StateFieldKind::AddressStack: m.AddressStack.fill(0); break;
      case StateFieldKind::PathMarks: break;  // by ResetPathMarks
    }
  }
  // At 3 the stack is empty: pushes fill slots 3, 2, 1 and 0 in that order.
  m.StackPointer = 3;
}

void ResetPathMarks(PathMarks& marks, bool fileNamed) {
  ClearPathMarks(marks);
  if (fileNamed) marks[MarkNextFromExternal] = true;
}

}  // namespace

void ResetMachineData(Simulation& s, bool fileNamed) {
  MachineState& m = s.machine;
  m.MicroCounter = m.ExternalAddress;
  ClearDataFields(m);
  s.run.RunStarted = false;
  s.run.CyclesInRun = 0;
  s.run.LastExecutedAddress = -1;
  ResetPathMarks(s.pathMarks, fileNamed);
}

void ResetWholeMachine(Simulation& s) {
  MachineState& m = s.machine;
  MicroprogramStore& store = s.store;
  store.EditRow.fill(0);
  for (auto& row : store.ControlStore) row = store.EditRow;
  store.RowStoredMarks.fill(false);
  m.StopAddress = 0;
  m.MicroCounter = 0;
  m.ExternalAddress = 0;
  ClearDataFields(m);
  s.run = RunControl{};  // switches at 0, automatic mode, no run
  ResetPathMarks(s.pathMarks, false);
}

void BeginRun(Simulation& s) {
  s.run.EditedSinceStart = false;
  s.run.CyclesInRun = 0;
  s.run.LastExecutedAddress = -1;
  s.run.RunStarted = true;
  // Kept apart from ExternalAddress, which the switches may change before the run ends.
  s.machine.RunStartAddress = s.machine.ExternalAddress;
}

void StartRunAfresh(Simulation& s, bool fileNamed) {
  ResetMachineData(s, fileNamed);
  BeginRun(s);
}

bool ApplyEndOfRun(Simulation& s) {
  MachineState& m = s.machine;
  // With LastUsedAddress 5, a stop at 6 finishes the run, while a stop at 5 leaves the counter,
  // the marks and RunStarted as they are.
  if (m.StopAddress <= s.store.LastUsedAddress) return false;
  m.MicroCounter = m.RunStartAddress;
  s.run.RunStarted = false;
  PathMarks& marks = s.pathMarks;
  marks[MarkNextFromCounter] = false;
  marks[MarkNextFromStack] = false;
  marks[MarkNextFromBR] = false;
  marks[MarkStackPush] = false;
  marks[MarkNextFromExternal] = true;
  return true;
}

bool StopRun(Simulation& s) {
  s.machine.StopAddress = s.machine.MicroCounter;
  return ApplyEndOfRun(s);
}

}  // namespace k1804
