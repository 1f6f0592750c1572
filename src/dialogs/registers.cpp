#include <string>

#include "dialogs/menu.h"
#include "platform/cp866.h"
#include "screen/primitives.h"
#include "screen/windows.h"

namespace k1804 {
namespace {

// Three columns: R0-R5, R6-R11, R12-R15 and Q.
struct RegisterRow {
  const char* labels[3];
  int registers[3];  // 16 stands for Q; -1 for nothing
};

constexpr RegisterRow kRows[] = {
    {{"  Rg0= ", "Rg6 = ", "Rg12= "}, {0, 6, 12}},
    {{"  Rg1= ", "Rg7 = ", "Rg13= "}, {1, 7, 13}},
    {{"  Rg2= ", "Rg8 = ", "Rg14= "}, {2, 8, 14}},
    {{"  Rg3= ", "Rg9 = ", "Rg15= "}, {3, 9, 15}},
    {{"  Rg4= ", "Rg10= ", "RgQ = "}, {4, 10, 16}},
    {{"  Rg5= ", "Rg11= ", nullptr}, {5, 11, -1}},
};

constexpr int kQ = 16;
constexpr std::string_view kGap = "     ";

void WriteRegisterRows(Console& console, const MachineState& m) {
  console.WriteLine();
  for (const RegisterRow& row : kRows) {
    for (int column = 0; column < 3 && row.labels[column]; ++column) {
      if (column > 0) console.WriteText(kGap);
      console.WriteText(row.labels[column]);
      const int r = row.registers[column];
      console.WriteNumber(r == kQ ? m.Q : m.RegisterFile[r], 2);
    }
    if (row.labels[2]) console.WriteLine();  // the last row has no line end
  }
}

}  // namespace

void ShowRegisters(Program& p) {
  static const std::string title = Cp866(" РЕГИСТРЫ ");
  Console& console = p.console;
  SetColors(console, color::Yellow, color::Green);
  HideCursor(console);
  const int midColumn = console.window().maxColumn / 2;
  const int midRow = console.window().maxRow / 2;
  OpenWindow(console, midColumn - 24, midRow - 2, midColumn + 14, midRow + 7, title, 0x0E, 0x0F,
             1, p.windowSlots[1]);
  WriteRegisterRows(console, p.machine);
  console.WaitForKey();
  CloseWindow(console, p.windowSlots[1]);
  ShowCursor(console);
  FlushKeyboard(console);
}

}  // namespace k1804
