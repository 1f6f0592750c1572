#include "editor/grid.h"

namespace k1804 {

// Not built yet.
void DrawRowBits(Program&) {}
void DrawCurrentRow(Program&, bool) {}
void DrawEmptyGrid(Program&) {}

}  // namespace k1804
