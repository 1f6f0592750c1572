#pragma once
// The study panel beside the 80x25 screen: the cursor row in words, the row
// last executed, the cycles of the run, the registers, the stack, the latched
// flags, the breakpoints and the keys of the study aids, always current.
#include "platform/side_panel.h"
#include "program/program.h"

namespace k1804 {

// The panel's rows, top to bottom.
enum StudyPanelRow : int {
  PanelTitle = 0,
  PanelCursorRow = 1,    // "Строка NN", then its fields on the next two rows
  PanelExecutedRow = 4,  // "Выполнена строка NN", then its fields
  PanelCycles = 7,
  PanelRegisters = 8,  // four rows of four registers
  PanelQ = 12,
  PanelStack = 13,
  PanelStackPointer = 14,
  PanelLatch = 15,
  PanelBreakpoints = 16,
  PanelKeys = 18,  // a caption, three keys and a line for each key the host cannot send
};

void PaintStudyPanel(const Program& p, SideCells& cells);

// Gives the console the painter, so that a host that can show the panel shows it.
void AttachStudyPanel(Program& p);

}  // namespace k1804
