#pragma once
#include "program/program.h"

namespace k1804 {

void ShowRegisters(Program& p);  // F8, and the menu's registers item

}  // namespace k1804
