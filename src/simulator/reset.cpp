#include "simulator/reset.h"

namespace k1804 {

void ResetMachine(Program&, bool) {}  // not built yet

}  // namespace k1804
