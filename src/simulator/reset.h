#pragma once
#include "editor/program.h"

namespace k1804 {

// The data reset (full = false) or the full reset with the memory (true).
void ResetMachine(Program& p, bool full);

}  // namespace k1804
