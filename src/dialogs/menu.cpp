#include "dialogs/menu.h"

namespace k1804 {

// Not built yet.
void RunMenu(Program&) {}
void ShowRegisters(Program&) {}
void AskExternalAddress(Program&) {}

}  // namespace k1804
