#pragma once
#include "program/program.h"

namespace k1804 {

void RunMenu(Program& p);           // F9
void ShowRegisters(Program& p);     // F8
void AskExternalAddress(Program& p);

}  // namespace k1804
