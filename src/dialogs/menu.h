#pragma once
#include "program/program.h"

namespace k1804 {

void RunMenu(Program& p);  // F9

}  // namespace k1804
