#pragma once
#include "program/program.h"

namespace k1804 {

// The editor's main loop; returns after F10.
void RunEditorLoop(Program& p);

// What every pass of the loop does after a key: the marker, the FILE box
// and the cursor brought up to date.
void RefreshAfterKey(Program& p);

// The help topic that F1 shows for a screen column (0: none).
int ContextHelpFor(int column);

}  // namespace k1804
