#pragma once
#include "program/program.h"

namespace k1804 {

// The data reset (full = false) or the full reset with the memory (true):
// the rules of run/run_rules.h, then the fields of the main screen they touch.
void ResetMachine(Program& p, bool full);

}  // namespace k1804
