#pragma once
// Drawing the rows of the microprogram grid.
#include "program/program.h"

namespace k1804 {

// Screen column offset from GridLeft of cell k: 2 + k + k div 4.
constexpr int CellOffset(int cell) { return 2 + cell + cell / 4; }

// Writes the cells of EditRow on the grid row of CursorAddress, current colors.
void DrawRowBits(Program& p);
// Repaints the band of the cursor row, highlighted (light grey) or not.
void DrawCurrentRow(Program& p, bool highlighted);
// Rewrites grid rows 8 to 23 as empty rows, white on ScreenBackground (the
// right border of the grid is not rewritten).
void DrawEmptyGrid(Program& p);
// The breakpoint mark of an address (light red on ScreenBackground), or the
// blank when it has none. Leaves the colors white on ScreenBackground.
void DrawBreakpointMark(Program& p, int address);

}  // namespace k1804
