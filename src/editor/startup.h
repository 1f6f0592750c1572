#pragma once
#include "program/program.h"

namespace k1804 {

// Start-up, the editor loop and shut-down; returns the exit code.
int RunProgram(Program& p);

}  // namespace k1804
