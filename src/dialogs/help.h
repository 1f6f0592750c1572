#pragma once
#include "program/program.h"

namespace k1804 {

// Shows help page topic (1-11) in a window sized from width and height, waits
// for a key and closes; the key is discarded.
void ShowHelp(Program& p, int topic, int width, int height);

}  // namespace k1804
