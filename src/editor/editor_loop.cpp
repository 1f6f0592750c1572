/*
 * Runs the main screen's editor: reads a key, acts on it, puts the cursor back inside the grid and
 * refreshes the screen, until F10. Editing works on a copy, store.EditRow; LoadCursorRow fills it
 * from the control store, EnterBit changes it, and StoreRow writes it back on Enter. The cursor is
 * kept twice, as a bit index (CursorCell, 0 to 31) and as a screen offset (CursorOffset, 2 to 40),
 * and the two must move together. LastKey steers the loop: after a 0 byte, ExtendedKey replaces it
 * with the scan code that follows.
 */
#include "editor/editor_loop.h"

#include <string>

#include "diagrams/diagrams.h"
#include "dialogs/help.h"
#include "dialogs/menu.h"
#include "dialogs/registers.h"
#include "main_screen/grid.h"
#include "files/file_commands.h"
#include "files/memory_backup.h"
#include "platform/cp866.h"
#include "screen/main_screen_layout.h"
#include "screen/primitives.h"
#include "run_screen/reset.h"
#include "run_screen/run_control.h"

namespace k1804 {
namespace {

void SetMainColors(Program& p) { SetColors(p.console, color::White, p.editor.ScreenBackground); }

void LoadCursorRow(Program& p) { p.store.EditRow = p.store.ControlStore[p.editor.CursorAddress]; }

void StoreRow(Program& p) {
  EditorState& e = p.editor;
  p.history.Clear();  // the memory changes: no cycle of the run can be taken back
  p.store.ControlStore[e.CursorAddress] = p.store.EditRow;
  // The mark is given when the store has a used row and this address does not lie past
  // LastUsedAddress; a row stored beyond it gets none.
  if (FindLastUsedRow(p.store) && e.CursorAddress <= p.store.LastUsedAddress)
    p.store.RowStoredMarks[e.CursorAddress] = true;
  // Redraws the row as no longer current, which has to happen while CursorAddress still points to
  // it. On row 15 the cursor stays, and the same row is then drawn as current again.
  DrawCurrentRow(p, false);
  if (e.CursorAddress < 15) ++e.CursorAddress;
  LoadCursorRow(p);
  DrawCurrentRow(p, true);
  e.CursorCell = 31;
  e.CursorOffset = 40;
  BackUpMemory(p);
}

// The 32 cells stand in groups of four with a blank between, so the offset is 2 + cell + cell / 4.
// From cell 28 (offset 37) the step crosses the blank to cell 27 at offset 35.
void MoveLeft(EditorState& e) {
  if (e.CursorCell % 4 == 0) --e.CursorOffset;
  --e.CursorCell;
  --e.CursorOffset;
}

void MoveRight(EditorState& e) {
  ++e.CursorCell;
  ++e.CursorOffset;
  if (e.CursorCell % 4 == 0) ++e.CursorOffset;
}

// Bits are entered from right to left: the cell changes in EditRow, is drawn, and the cursor steps
// left. The control store keeps its old row until Enter.
void EnterBit(Program& p, uint8_t keyByte) {
  EditorState& e = p.editor;
  SetMainColors(p);
  WriteStatusLine(p, StatusEditingText());
  SetColors(p.console, color::White, color::LightGrey);
  p.run.EditedSinceStart = true;
  // The first change to a stored row takes its mark away and redraws the row; later keys find the
  // mark gone and draw a single digit.
  if (p.store.RowStoredMarks[e.CursorAddress]) {
    p.store.RowStoredMarks[e.CursorAddress] = false;
    DrawCurrentRow(p, true);
  }
  int8_t& cell = p.store.EditRow[e.CursorCell];
  if (keyByte == '0') cell = 0;
  if (keyByte == '1') cell = 1;
  if (keyByte == key::Space) cell = cell == 0 ? 1 : 0;
  p.console.MoveCursor(e.GridLeft + e.CursorOffset, e.GridTop + e.CursorAddress);
  p.console.WriteText(std::to_string(static_cast<int>(cell)));
  MoveLeft(e);
}

// Changes not stored with Enter are lost here, as LoadCursorRow overwrites EditRow.
void GoToRow(Program& p, int address) {
  DrawCurrentRow(p, false);
  p.editor.CursorAddress = static_cast<uint8_t>(address);
  LoadCursorRow(p);
  DrawCurrentRow(p, true);
}

void ToggleRunMode(Program& p) {
  static const std::string step = Cp866("   пошаговый   ");
  static const std::string automatic = Cp866("автоматический ");
  RunControl& run = p.run;
  run.RunMode = run.RunMode == RunModeKind::Step ? RunModeKind::Automatic : RunModeKind::Step;
  SetMainColors(p);
  p.console.MoveCursor(layout::kRunMode.column, layout::kRunMode.row);
  p.console.WriteText(run.RunMode == RunModeKind::Step ? step : automatic);
}

void RunOrBeep(Program& p) {
  if (!FindLastUsedRow(p.store)) {
    p.console.Beep(100, 75);
    return;
  }
  SetMainColors(p);
  RunMicroprogram(p);
  SetMainColors(p);
  ShowStatusPanels(p);
  LoadCursorRow(p);
}

void ExtendedKey(Program& p) {
  EditorState& e = p.editor;
  e.LastKey = p.console.ReadKey();
  switch (e.LastKey) {
    case scan::Right: MoveRight(e); break;
    case scan::Left: MoveLeft(e); break;
    case scan::Up:
      if (e.CursorAddress > 0) GoToRow(p, e.CursorAddress - 1);
      break;
    case scan::Down:
      if (e.CursorAddress < 15) GoToRow(p, e.CursorAddress + 1);
      break;
    case scan::PgUp: GoToRow(p, 0); break;
    case scan::PgDn: GoToRow(p, 15); break;
    case scan::Home:
      e.CursorCell = 31;
      e.CursorOffset = 40;
      break;
    case scan::End:
      e.CursorCell = 0;
      e.CursorOffset = 2;
      break;
    case scan::F1: {
      const int topic = ContextHelpFor(e.GridLeft + e.CursorOffset);
      if (topic != 0) ShowHelp(p, topic);
      break;
    }
    case scan::CtrlF1: ShowHelp(p, kHelpEditorKeys); break;
    case scan::F2:
      if (FindLastUsedRow(p.store)) {
        SaveFile(p);
      } else {
        p.console.Beep(100, 15);
      }
      break;
    case scan::F3: OpenFileDialog(p); break;
    case scan::F4:
      ResetMachine(p, false);
      ShowStatusPanels(p);
      break;
    case scan::F5: ToggleRunMode(p); break;
    case scan::F6: RunOrBeep(p); break;
    case scan::F7:
      if (ShowStructureDiagrams(p)) LoadCursorRow(p);
      break;
    case scan::F8: ShowRegisters(p); break;
    case scan::F9: RunMenu(p); break;
    case scan::ShiftF6:
      SetMainColors(p);
      StepBack(p);
      break;
    case scan::CtrlF7: p.console.side().Toggle(); break;
    case scan::CtrlF8:
      p.run.Breakpoints[e.CursorAddress] = !p.run.Breakpoints[e.CursorAddress];
      DrawBreakpointMark(p, e.CursorAddress);
      break;
    default: break;  // F10 and every other scan code: nothing here
  }
}

// Must run before the next key is handled: EnterBit indexes EditRow with CursorCell, and 255 or 32
// would lie outside the row. Testing the offset is enough, as it leaves 2 to 40 whenever a step
// leaves the row.
void KeepCursorInGrid(EditorState& e) {
  // Both are 8-bit: Left from cell 0 gives cell 255 and offset 0.
  if (e.CursorOffset < 2) {
    e.CursorCell = 0;
    e.CursorOffset = 2;
  }
  if (e.CursorOffset > 40) {
    e.CursorCell = 31;
    e.CursorOffset = 40;
  }
}

uint8_t ReadEditorKey(Console& console) {
  return ReadKeyAmong(console, {0, key::Enter, key::Esc, key::Space, '0', '1'});
}

}  // namespace

void RefreshAfterKey(Program& p) {
  EditorState& e = p.editor;
  if (p.run.EditedSinceStart || !p.run.RunStarted) {
    SetMainColors(p);
    EraseMarker(p);
  }
  SetMainColors(p);
  p.console.MoveCursor(layout::kFileName.column, layout::kFileName.row);
  // Names on today's disks can be longer than 8.3: show what fits before
  // the box's frame (16 cells) instead of wrapping over it, and blank the
  // rest, so that no tail of a longer name stays behind.
  constexpr size_t kRoom = 16;
  const std::string name = p.files.FileUnnamed ? std::string("noname00.k04")
                                               : p.files.CurrentFileName.substr(0, kRoom);
  p.console.WriteText(name);
  // The name has at most 16 characters by now, so the subtraction cannot wrap; noname00.k04 gets 4
  // blanks.
  p.console.WriteText(std::string(kRoom - name.size(), ' '));
  // Comes last, because writing the name has moved the cursor.
  p.console.MoveCursor(e.GridLeft + e.CursorOffset, e.GridTop + e.CursorAddress);
}

// M1 and M0 are single cells at columns 25 and 30, ahead of ID and IS, and share topic 5. The
// blanks between groups, such as column 19, give 0. The numbers hold for a GridLeft of 13, where
// offsets 2 to 40 become columns 15 to 53.
int ContextHelpFor(int column) {
  if (column >= 15 && column <= 18) return 2;
  if (column >= 20 && column <= 23) return 3;
  if (column == 25 || column == 30) return 5;
  if (column >= 26 && column <= 28) return 4;
  if (column >= 31 && column <= 33) return 6;
  if (column >= 35 && column <= 38) return 7;
  if (column >= 40 && column <= 43) return 8;
  if (column >= 45 && column <= 48) return 9;
  if (column >= 50 && column <= 53) return 10;
  return 0;
}

void RunEditorLoop(Program& p) {
  EditorState& e = p.editor;
  do {
    SetColors(p.console, color::White, color::LightGrey);
    e.LastKey = ReadEditorKey(p.console);
    switch (e.LastKey) {
      case key::Enter: StoreRow(p); break;
      case key::Space:
      case '0':
      case '1': EnterBit(p, e.LastKey); break;
      case key::Esc: break;
      case 0: ExtendedKey(p); break;
    }
    KeepCursorInGrid(e);
    RefreshAfterKey(p);
  } while (e.LastKey != scan::F10);  // also a 'D' left by a run (see EditorState::LastKey)
}

}  // namespace k1804
