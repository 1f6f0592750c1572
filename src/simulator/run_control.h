#pragma once
// Running the microprogram from the editor and the diagrams.
#include <string_view>

#include "program/program.h"

namespace k1804 {

// Status line texts (code page 866).
std::string_view StatusStartText();       // "  Начало программы  "
std::string_view StatusFinishedText();    // "Программа выполнена."
std::string_view StatusInterruptedText(); // "Программа прервана. "
std::string_view StatusEditingText();     // "Режим редактирования"

// Caller: FindLastUsedRow returned true, colours white on ScreenBackground.
void RunMicroprogram(Program& p);
void ShowRunStatus(Program& p);
void ShowStatusPanels(Program& p);
// The 20-character status field (layout::kStatusLine), in the current colours.
void WriteStatusLine(Program& p, std::string_view text);
// The current-address marker at the grid row of MicroCounter.
void DrawMarker(Program& p);
void EraseMarker(Program& p);

}  // namespace k1804
