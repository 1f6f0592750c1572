#pragma once
// All program-wide state, each piece owned by its module, gathered in one
// object that the procedures receive by reference.
#include <cstdint>

#include "files/file_state.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "screen/windows.h"
#include "simulator/control_store.h"
#include "simulator/machine_state.h"

namespace k1804 {

struct EditorState {
  uint8_t CursorAddress = 0;
  uint8_t CursorCell = 31;
  uint8_t CursorOffset = 40;
  uint8_t LastKey = 0;
  uint8_t ScreenBackground = 2;
  int GridLeft = 13;
  int GridTop = 8;
};

struct Program {
  explicit Program(Host* host = nullptr) : console(host) {}
  Console console;
  WindowSlots windowSlots;
  MicroprogramStore store;
  MachineState machine;
  PathMarks pathMarks;
  EditorState editor;
  FileState files;
  Graphics graphics;
};

}  // namespace k1804
