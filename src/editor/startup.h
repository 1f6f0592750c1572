#pragma once
#include <string>

#include "program/program.h"

namespace k1804 {

// Start-up, the editor loop and shut-down; returns the exit code. A start
// file (a path as given on the command line) is opened as F3 opens a file,
// once the main screen stands.
int RunProgram(Program& p, const std::string& startFile = {});

}  // namespace k1804
