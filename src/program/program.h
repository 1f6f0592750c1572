#pragma once
// All program-wide state, each piece owned by its module, gathered in one
// object that the procedures receive by reference: the simulation (machine,
// memory, path marks, run control) and around it the screen, the editor and
// the files.
#include <cstdint>

#include "backups/backup_store.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "program/file_state.h"
#include "run/cycle_history.h"
#include "run/simulation.h"
#include "screen/main_screen_layout.h"
#include "screen/windows.h"

namespace k1804 {

struct EditorState {
  uint8_t CursorAddress = 0;
  uint8_t CursorCell = 31;
  uint8_t CursorOffset = 40;
  // The last byte read, shared by the editor loop, the run control and the
  // dialogs. The editor loop ends when it holds F10's scan code, 68, which is
  // also the code of a typed 'D': a D typed during an automatic run is read
  // into it (only Esc stops the run) and, unless a later key replaces it, ends
  // the program when the run hands back to the editor. Intended: the program
  // does so on the PC.
  uint8_t LastKey = 0;
  uint8_t ScreenBackground = 2;
  int GridLeft = layout::kGridLeft;
  int GridTop = layout::kGridTop;
};

// store, machine, pathMarks and run come from Simulation, so that the rules of
// the run control take a Program as they take the bare simulation of
// `k1804 run`.
struct Program : Simulation {
  explicit Program(Host* host = nullptr) : console(host) {}
  Console console;
  WindowSlots windowSlots;
  EditorState editor;
  FileState files;
  Graphics graphics;
  // Off unless the entry turns it on: tests never write into the home.
  BackupStore backups;
  CycleHistory history;  // the interactive run's cycles, for Shift-F6
};

}  // namespace k1804
