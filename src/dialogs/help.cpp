#include "dialogs/help.h"

namespace k1804 {

void ShowHelp(Program&, int, int, int) {}  // not built yet

}  // namespace k1804
