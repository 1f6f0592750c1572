#pragma once
#include "editor/program.h"

namespace k1804 {

void SaveFile(Program& p);        // F2
void SaveAsDialog(Program& p);    // menu item 6
void OpenFileDialog(Program& p);  // F3

}  // namespace k1804
