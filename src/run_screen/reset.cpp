/*
 * Resets the simulation by the shared rules and brings the editor's position, the undo history and
 * the touched screen fields into line; the status panels and a new marker are left to the caller.
 */
#include "run_screen/reset.h"

#include "platform/cp866.h"
#include "run/run_rules.h"
#include "screen/main_screen_layout.h"
#include "screen/primitives.h"
#include "run_screen/run_control.h"

namespace k1804 {
namespace {

// Fixed texts, true only once ResetWholeMachine has restored automatic mode and cleared the
// switches.
void ShowFreshModeAndStartAddress(Program& p) {
  static const std::string automatic = Cp866("автоматический ");
  SetColors(p.console, color::White, p.editor.ScreenBackground);
  p.console.MoveCursor(layout::kRunMode.column, layout::kRunMode.row);
  p.console.WriteText(automatic);
  p.console.MoveCursor(layout::kStartAddressDigits.column, layout::kStartAddressDigits.row);
  p.console.WriteText("0000");
}

}  // namespace

void ResetMachine(Program& p, bool full) {
  p.history.Clear();  // a reset ends what Shift-F6 may take back
  if (full) {
    ResetWholeMachine(p);
    p.files.FileUnnamed = true;
    p.editor.CursorAddress = 0;
    p.editor.CursorCell = 31;
    p.editor.CursorOffset = 40;
    ShowFreshModeAndStartAddress(p);
  } else {
    SetColors(p.console, color::White, p.editor.ScreenBackground);
    EraseMarker(p);  // at the row MicroCounter held before the reset
    // A named file keeps its external-address mark through the data reset.
    ResetMachineData(p, !p.files.FileUnnamed);
  }
  WriteStatusLine(p, std::string(layout::kStatusWidth, ' '));
}

}  // namespace k1804
