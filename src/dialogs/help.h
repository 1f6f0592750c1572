#pragma once
#include "program/program.h"

namespace k1804 {

// Topics: 1 the editor's keys, 2-10 the fields BR to D, 11 the whole program.
constexpr int kHelpEditorKeys = 1;
constexpr int kHelpOverview = 11;

// Shows help page topic (1-11) in its window, waits for a key and closes; the
// key is discarded.
void ShowHelp(Program& p, int topic);
// The same in a window sized from width and height.
void ShowHelp(Program& p, int topic, int width, int height);

}  // namespace k1804
