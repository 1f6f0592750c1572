/*
 * Runs the pop-up menu: draws six items, moves a highlight with the arrow keys and carries out the
 * chosen one. RunMenu owns the window and the key loop, RunItem maps an item number from 1 to 6 to
 * its action, and F4 and F8 work as shortcuts whatever is highlighted. The menu closes before an
 * action starts, because the dialogs draw over the same screen and some reuse its window slot.
 */
#include "dialogs/menu.h"

#include <array>
#include <string>

#include "dialogs/external_address.h"
#include "dialogs/help.h"
#include "dialogs/registers.h"
#include "dialogs/window_style.h"
#include "main_screen/grid.h"
#include "files/file_commands.h"
#include "files/memory_backup.h"
#include "platform/cp866.h"
#include "screen/primitives.h"
#include "screen/windows.h"
#include "run_screen/reset.h"
#include "run_screen/run_control.h"

namespace k1804 {
namespace {

constexpr int kItemCount = 6;

const std::array<std::string, kItemCount>& MenuItems() {
  static const std::array<std::string, kItemCount> items = {
      Cp866(" Внешний адрес    "), Cp866(" Подсказка        "), Cp866(" Сброс данных  F4 "),
      Cp866(" Очистить память  "), Cp866(" Регистры      F8 "), Cp866(" Сохранить как... "),
  };
  return items;
}

void WriteItem(Console& console, int item) {
  console.MoveCursor(2, item);
  console.WriteText(MenuItems()[item - 1]);
}

void ResetData(Program& p) {
  ResetMachine(p, false);
  ShowStatusPanels(p);
}

void ClearEverything(Program& p) {
  // The backup comes first, so that it is taken from the memory as it stood before the reset.
  BackUpMemory(p);
  DrawEmptyGrid(p);
  ResetMachine(p, true);
  ShowStatusPanels(p);
  DrawCurrentRow(p, true);
}

void RunItem(Program& p, int item) {
  switch (item) {
    case 1: AskExternalAddress(p); break;
    case 2: ShowHelp(p, kHelpOverview); break;
    case 3: ResetData(p); break;
    case 4: ClearEverything(p); break;
    case 5: ShowRegisters(p); break;
    case 6:
      // With no used row there is nothing to save, and the choice has no effect.
      if (FindLastUsedRow(p.store)) SaveAsDialog(p);
      break;
  }
}

uint8_t ReadMenuKey(Program& p) {
  return p.editor.LastKey = ReadKeyAmong(p.console, {0, key::Enter, key::Esc});
}

}  // namespace

void RunMenu(Program& p) {
  Console& console = p.console;
  PopupWindow& window = p.windowSlots[window_slot::kDialog];
  SetColors(console, color::Yellow, color::Green);
  HideCursor(console);
  OpenWindow(console, 23, 9, 44, 16, "", kTitleAttribute, kFrameAttribute, kSingleFrame, window);
  for (int item = 1; item <= kItemCount; ++item) WriteItem(console, item);
  int selected = 1;
  int drawn = 1;
  for (;;) {
    SetColors(console, color::White, color::LightGrey);
    WriteItem(console, drawn);
    const uint8_t b = ReadMenuKey(p);
    if (b == 0) {
      const uint8_t scanCode = p.editor.LastKey = console.ReadKey();
      if (scanCode == scan::F4) {
        CloseWindow(console, window);
        ShowCursor(console);
        ResetData(p);
        return;
      }
      if (scanCode == scan::F8) {
        CloseWindow(console, window);
        // ShowRegisters hides and shows the cursor itself, so this path does without ShowCursor.
        ShowRegisters(p);
        return;
      }
      // The list wraps both ways: Down from item 6 gives 6 % 6 + 1 = 1, Up from item 1 gives (1 +
      // 6 - 2) % 6 + 1 = 6.
      if (scanCode == scan::Down) selected = selected % kItemCount + 1;
      if (scanCode == scan::Up) selected = (selected + kItemCount - 2) % kItemCount + 1;
      SetColors(console, color::Yellow, color::LightGreen);
      WriteItem(console, drawn);
      drawn = selected;
      continue;
    }
    CloseWindow(console, window);
    ShowCursor(console);
    if (b == key::Esc) return;
    // AskExternalAddress sets no colors of its own and relies on its caller for them.
    SetColors(console, color::Yellow, color::LightGreen);
    RunItem(p, selected);
    return;
  }
}

}  // namespace k1804
