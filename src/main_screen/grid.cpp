/*
 * Paints grid rows into the console from the editor's position, the edit row and the marks kept
 * per address. DrawCurrentRow sets the colors and blanks the band before DrawRowBits writes the
 * digits over it. Positions are taken from GridLeft and GridTop, except in DrawEmptyGrid, which
 * starts at a fixed place.
 */
#include "main_screen/grid.h"

#include <string>

#include "platform/cp866.h"
#include "screen/main_screen_layout.h"
#include "screen/primitives.h"

namespace k1804 {

void DrawRowBits(Program& p) {
  Console& console = p.console;
  const int row = p.editor.GridTop + p.editor.CursorAddress;
  for (int k = 0; k < kCellsPerWord; ++k) {
    // CellOffset skips a column after each fourth cell: cells 3 and 4 land at offsets 5 and 7.
    console.MoveCursor(p.editor.GridLeft + CellOffset(k), row);
    console.WriteText(std::to_string(static_cast<int>(p.store.EditRow[k])));
  }
}

void DrawCurrentRow(Program& p, bool highlighted) {
  const bool marked = p.store.RowStoredMarks[p.editor.CursorAddress];
  SetColors(p.console, marked ? color::Yellow : color::White,
            highlighted ? color::LightGrey : p.editor.ScreenBackground);
  p.console.MoveCursor(p.editor.GridLeft + 1, p.editor.GridTop + p.editor.CursorAddress);
  // The blanks cover offsets 1 to 41, the digits only 2 to 40, so the gaps and both edges take the
  // band color too.
  p.console.WriteText(std::string(41, ' '));
  DrawRowBits(p);
}

void DrawBreakpointMark(Program& p, int address) {
  const bool set = p.run.Breakpoints[address];
  SetColors(p.console, set ? color::LightRed : color::White, p.editor.ScreenBackground);
  p.console.MoveCursor(p.editor.GridLeft + layout::kBreakpointOffset, p.editor.GridTop + address);
  p.console.WriteChar(set ? 254 : ' ');  // ■
  SetColors(p.console, color::White, p.editor.ScreenBackground);
}

void DrawEmptyGrid(Program& p) {
  static const std::string left = Cp866("│ ");
  static const std::string right = Cp866("  │ 0000 0000 0000 0000 0000 0000 0000 0000 ");
  p.console.MoveCursor(1, 8);
  SetColors(p.console, color::White, p.editor.ScreenBackground);
  for (int a = 0; a < kAddresses; ++a) {
    p.console.WriteText(left);
    p.console.WriteNumber(static_cast<unsigned>(a), 2);
    p.console.WriteText("  ");
    p.console.WriteText(ToBinaryText(a, 4));
    p.console.WriteText(right);
    p.console.WriteLine();
  }
}

}  // namespace k1804
