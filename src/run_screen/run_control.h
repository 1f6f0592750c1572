#pragma once
// Running the microprogram from the editor and the diagrams.
#include <string_view>

#include "program/program.h"

namespace k1804 {

// Status line texts (code page 866).
std::string_view StatusStartText();        // "  Начало программы  "
std::string_view StatusFinishedText();     // "Программа выполнена."
std::string_view StatusInterruptedText();  // "Программа прервана. "
std::string_view StatusEditingText();      // "Режим редактирования"
std::string_view StatusBreakpointText();   // "Точка останова.     "

// Caller: FindLastUsedRow returned true, colors white on ScreenBackground.
void RunMicroprogram(Program& p);
// The end-of-run rule applied, then its status text written.
void ShowRunStatus(Program& p);
// The status text of the run as it stands (the start, the end), changing
// nothing: for redrawing the screen, which never ends a run.
void WriteRunStatus(Program& p);
void ShowStatusPanels(Program& p);
// The 20-character status field (layout::kStatusLine), in the current colors.
void WriteStatusLine(Program& p, std::string_view text);
// The current-address marker at the grid row of MicroCounter.
void DrawMarker(Program& p);
void EraseMarker(Program& p);

// Shift-F6: takes back the last cycle of the current run and shows the
// machine as it was before it; beeps when there is none. Caller: colors
// white on ScreenBackground.
void StepBack(Program& p);

}  // namespace k1804
