#pragma once
#include "program/program.h"

namespace k1804 {

// The editor's main loop; returns after F10.
void RunEditorLoop(Program& p);

// The help topic that F1 shows for a screen column (0: none).
int ContextHelpFor(int column);

}  // namespace k1804
