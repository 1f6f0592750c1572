/*
 * Puts the machine, its memory and the editor fields back to a starting state, either the data
 * alone or everything with the memory. The main routine calls the helpers around its own steps on
 * the shared Program, and their order matters because the screen writes use the colors and
 * MicroCounter as they stand at that moment.
 */
#include "simulator/reset.h"

#include "platform/cp866.h"
#include "screen/primitives.h"
#include "simulator/run_control.h"

namespace k1804 {
namespace {

void ClearDataFields(MachineState& m) {
  m.A = m.B = m.D = 0;
  m.APort = m.BPort = m.WriteBackValue = m.F = m.Y = m.BR = 0;
  m.OperandR = m.OperandS = 0;
  m.PR0 = m.PR3 = m.PQ0 = m.PQ3 = 0;
  m.YLatch = m.C0 = 0;
  m.CY = m.OVR = m.F3 = m.Z = 0;
  m.Q = 0;
  m.RegisterFile.fill(0);
  m.RunStarted = false;
}

void ShowFreshModeAndStartAddress(Program& p) {
  static const std::string automatic = Cp866("автоматический ");
  SetColors(p.console, color::White, p.editor.ScreenBackground);
  p.console.MoveCursor(p.editor.GridLeft + 52, p.editor.GridTop - 2);
  p.console.WriteText(automatic);
  p.console.MoveCursor(p.editor.GridLeft + 62, p.editor.GridTop + 1);
  p.console.WriteText("0000");
}

}  // namespace

void ResetMachine(Program& p, bool full) {
  MachineState& m = p.machine;
  MicroprogramStore& store = p.store;
  if (!full) {
    SetColors(p.console, color::White, p.editor.ScreenBackground);
    // The marker stands at the row of MicroCounter, so it is erased before that counter changes
    // below.
    EraseMarker(p);
  }
  if (full) store.EditRow.fill(0);
  for (int i = 0; i < 4; ++i) {
    m.StatusLatch[i] = 0;
    if (full) m.ExternalAddressBits[i] = 0;
    m.AddressStack[i] = 0;
  }
  if (full) {
    // EditRow was zeroed above, so copying it clears the row.
    for (auto& row : store.ControlStore) row = store.EditRow;
    store.RowStoredMarks.fill(false);
  }
  m.StackPointer = 3;
  m.AddressStack[4] = 0;
  if (full) {
    p.editor.CursorAddress = 0;
    m.StopAddress = 0;
    m.MicroCounter = 0;
    m.ExternalAddress = 0;
  } else {
    m.MicroCounter = m.ExternalAddress;
  }
  ClearDataFields(m);
  if (full) {
    m.DiagramMode = false;
    m.EditedSinceStart = false;
    m.RunMode = RunModeKind::Automatic;
    p.files.FileUnnamed = true;
    ShowFreshModeAndStartAddress(p);
  }
  WriteStatusLine(p, std::string(20, ' '));
  ClearPathMarks(p.pathMarks);
  // After a full reset FileUnnamed is true, so the mark stays clear.
  if (!p.files.FileUnnamed) p.pathMarks[MarkNextFromExternal] = true;
  if (full) {
    // The rightmost cell and its screen offset must agree: CellOffset(31) = 2 + 31 + 31 / 4 = 40.
    p.editor.CursorCell = 31;
    p.editor.CursorOffset = 40;
  }
}

}  // namespace k1804
