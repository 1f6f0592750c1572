#pragma once
#include <string>

#include "program/program.h"

namespace k1804 {

// Title line and function-key bar (rows 1 and 25).
void DrawTitleAndKeyBar(Program& p);
// Captions, grid, panels and frames: everything but rows 1 and 25.
void DrawMainScreenBody(Program& p);
// The notice left on the last row when the program ends.
std::string ReleaseNotice();
// Clears the screen in the normal attribute and writes the release notice.
void ShowReleaseNotice(Program& p);

}  // namespace k1804
