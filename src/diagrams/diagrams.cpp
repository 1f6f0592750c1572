#include "diagrams/diagrams.h"

#include <algorithm>
#include <array>
#include <memory>

#include "diagrams/diagram_drawing.h"
#include "platform/cp866.h"
#include "screen/main_screen_layout.h"
#include "screen/primitives.h"
#include "run_screen/run_control.h"

namespace k1804 {
namespace {

using SavedTextScreen = decltype(TextScreen::cells);

enum class DiagramScreen { Alu, Sequencer };

struct ScreenOps {
  void (*draw)(Program&);
  void (*values)(Program&);
  void (*paths)(Program&);
};

ScreenOps OpsOf(DiagramScreen screen) {
  if (screen == DiagramScreen::Alu) return {DrawAluDiagram, ShowAluValues, ShowAluPaths};
  return {DrawSequencerDiagram, ShowSequencerValues, ShowSequencerPaths};
}

void WhiteOnBackground(Program& p) { SetColors(p.console, 15, p.editor.ScreenBackground); }

void WriteAtCursor(Program& p, int column, int row, std::string_view text) {
  p.console.MoveCursor(column, row);
  p.console.WriteText(text);
}

// Draws the screen anew, then steps on Space until Enter or Esc; a key that a
// step found while polling counts as typed here. Returns that key.
uint8_t RunDiagramScreen(Program& p, DiagramScreen screen) {
  const ScreenOps ops = OpsOf(screen);
  ops.draw(p);
  ops.values(p);
  ops.paths(p);
  uint8_t& lastKey = p.editor.LastKey;
  do {
    lastKey = p.console.ReadKey();
    if (lastKey == key::Space && FindLastUsedRow(p.store)) {
      WhiteOnBackground(p);
      RunMicroprogram(p);
      ops.values(p);
      ops.paths(p);
    }
  } while (lastKey != key::Enter && lastKey != key::Esc);
  return lastKey;
}

bool MarkerBelongsOnScreen(const RunControl& run) {
  return !(run.EditedSinceStart && !run.RunStarted);
}

void RedrawMainScreenFields(Program& p) {
  WhiteOnBackground(p);
  ShowStatusPanels(p);
  WriteAtCursor(p, layout::kRunMode.column, layout::kRunMode.row, Cp866("   пошаговый   "));
  // Looking at the diagrams never ends a run: the text only.
  WriteRunStatus(p);
  if (MarkerBelongsOnScreen(p.run)) DrawMarker(p);
}

// The two cells of the current-address marker, at the grid row of MicroCounter.
using MarkerCells = std::array<Cell, 2>;
Cell* MarkerPlace(Program& p) {
  // The cell array is 0-based, the marker's position 1-based.
  auto& row = p.console.screen().cells[p.editor.GridTop + p.machine.MicroCounter - 1];
  return &row[p.editor.GridLeft + layout::kMarkerOffset - 1];
}
MarkerCells ReadMarkerCells(Program& p) { return {MarkerPlace(p)[0], MarkerPlace(p)[1]}; }
void WriteMarkerCells(Program& p, const MarkerCells& cells) {
  std::copy(cells.begin(), cells.end(), MarkerPlace(p));
}

// Without graphics the diagrams cannot be shown; say so and go back to the
// editor with the microprogram and the machine as they were.
void ReportGraphicsError(Program& p) {
  Console& console = p.console;
  const bool cursorVisible = console.screen().cursorVisible;
  console.SetTextWindow(1, 1, kScreenColumns, kScreenRows);
  console.SetTextAttribute(0x5E);
  PopupWindow& window = p.windowSlots[window_slot::kOverDialog];
  OpenWindow(console, 20, 13, 48, 17, Cp866(" ОШИБКА "), 0x0E, 0x0F, 1, window);
  HideCursor(console);
  WriteAtCursor(p, 2, 2, Cp866("Ошибка графики:"));
  WriteAtCursor(p, 2, 3, Cp866("нет графического режима"));
  console.WaitForKey();
  CloseWindow(console, window);
  FlushKeyboard(console);
  console.SetCursorVisible(cursorVisible);
}

}  // namespace

bool ShowStructureDiagrams(Program& p) {
  RunControl& run = p.run;
  const ScreenState entryState = SaveScreenState(p.console);
  const MarkerCells entryMarker = ReadMarkerCells(p);
  WhiteOnBackground(p);
  EraseMarker(p);
  auto saved = std::make_unique<SavedTextScreen>(p.console.screen().cells);
  const RunModeKind runModeBefore = run.RunMode;
  run.RunMode = RunModeKind::Step;
  run.DiagramMode = true;
  if (!StartGraphics(p)) {
    run.DiagramMode = false;
    run.RunMode = runModeBefore;
    ReportGraphicsError(p);
    WriteMarkerCells(p, entryMarker);
    RestoreScreenState(p.console, entryState);
    return false;
  }
  DiagramScreen screen = DiagramScreen::Alu;
  while (RunDiagramScreen(p, screen) == key::Enter)
    screen = screen == DiagramScreen::Alu ? DiagramScreen::Sequencer : DiagramScreen::Alu;
  FlushKeyboard(p.console);
  CloseGraphics(p);
  ShowCursor(p.console);
  run.DiagramMode = false;
  p.console.screen().cells = *saved;
  saved.reset();
  RedrawMainScreenFields(p);
  return true;
}

}  // namespace k1804
