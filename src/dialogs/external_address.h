#pragma once
#include "program/program.h"

namespace k1804 {

// The dialog that edits the external address bits (the menu's first item).
void AskExternalAddress(Program& p);

}  // namespace k1804
