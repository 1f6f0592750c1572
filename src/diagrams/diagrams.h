#pragma once
#include "program/program.h"

namespace k1804 {

// F7. false: graphics could not be entered, and nothing was changed.
bool ShowStructureDiagrams(Program& p);

}  // namespace k1804
