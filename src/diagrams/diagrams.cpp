#include "diagrams/diagrams.h"

namespace k1804 {

void ShowStructureDiagrams(Program&) {}  // not built yet

}  // namespace k1804
