#pragma once
#include "program/program.h"

namespace k1804 {

// The editor's main loop; returns after F10.
void RunEditorLoop(Program& p);

// Help topic, width and height that F1 shows for a screen column (0: none).
struct HelpChoice {
  int topic = 0, width = 0, height = 0;
};
HelpChoice ContextHelpFor(int column);

}  // namespace k1804
