#pragma once
// The memory kept as an automatic backup at the moments it changes or is
// about to be lost.
#include "program/program.h"

namespace k1804 {

// Writes ControlStore (as a save would) as the newest backup when it is not
// empty and differs from the newest one, named after the file the program
// shows. Never shows anything and never fails the caller: a backup that
// cannot be written is noted for the end of the session.
void BackUpMemory(Program& p);

}  // namespace k1804
