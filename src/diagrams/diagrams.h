#pragma once
#include "editor/program.h"

namespace k1804 {

void ShowStructureDiagrams(Program& p);  // F7

}  // namespace k1804
