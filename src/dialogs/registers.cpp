/*
 * Shows the sixteen registers and Q in a pop-up window until a key is pressed. The layout is data:
 * constant tables give the label and register index for each place, and WriteEntries fills in the
 * values from the machine state. The values are read once, when the window opens, and the machine
 * is not changed.
 */
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "dialogs/registers.h"
#include "dialogs/window_style.h"
#include "platform/cp866.h"
#include "screen/primitives.h"
#include "screen/windows.h"

namespace k1804 {
namespace {

// One past the last index of the register file, so it cannot clash with a real register.
constexpr int kQ = 16;  // stands for the Q register below

struct Entry {
  std::string_view label;
  int index;  // 0-15 a register of the file, kQ the Q register
};

// Three columns: R0-R5, R6-R11, R12-R15 and Q; the last row has two entries.
constexpr std::array<std::array<Entry, 3>, 5> kFullRows = {{
    {{{"  Rg0= ", 0}, {"Rg6 = ", 6}, {"Rg12= ", 12}}},
    {{{"  Rg1= ", 1}, {"Rg7 = ", 7}, {"Rg13= ", 13}}},
    {{{"  Rg2= ", 2}, {"Rg8 = ", 8}, {"Rg14= ", 14}}},
    {{{"  Rg3= ", 3}, {"Rg9 = ", 9}, {"Rg15= ", 15}}},
    {{{"  Rg4= ", 4}, {"Rg10= ", 10}, {"RgQ = ", kQ}}},
}};
constexpr std::array<Entry, 2> kLastRow = {{{"  Rg5= ", 5}, {"Rg11= ", 11}}};

constexpr std::string_view kGap = "     ";

void WriteEntries(Console& console, const MachineState& m, std::span<const Entry> entries) {
  for (size_t i = 0; i < entries.size(); ++i) {
    // The gap goes between entries: with two-place numbers a full row is 9 + 5 + 8 + 5 + 8 = 35
    // characters, inside a 39-column frame.
    if (i > 0) console.WriteText(kGap);
    console.WriteText(entries[i].label);
    const int r = entries[i].index;
    // kQ must be caught before indexing, since 16 lies outside the register file.
    console.WriteNumber(r == kQ ? m.Q : m.RegisterFile[r], 2);
  }
}

void WriteRegisterRows(Console& console, const MachineState& m) {
  console.WriteLine();
  for (const auto& row : kFullRows) {
    WriteEntries(console, m, row);
    console.WriteLine();
  }
  WriteEntries(console, m, kLastRow);  // no line end: the bottom row stays empty
}

}  // namespace

void ShowRegisters(Program& p) {
  static const std::string title = Cp866(" РЕГИСТРЫ ");
  Console& console = p.console;
  SetColors(console, color::Yellow, color::Green);
  HideCursor(console);
  const int midColumn = console.window().maxColumn / 2;
  const int midRow = console.window().maxRow / 2;
  OpenWindow(console, midColumn - 24, midRow - 2, midColumn + 14, midRow + 7, title,
             kTitleAttribute, kFrameAttribute, kSingleFrame, p.windowSlots[window_slot::kDialog]);
  WriteRegisterRows(console, p.machine);
  console.WaitForKey();
  CloseWindow(console, p.windowSlots[window_slot::kDialog]);
  ShowCursor(console);
  FlushKeyboard(console);
}

}  // namespace k1804
