/*
 * Lets the user edit the four external address bits in a pop-up window and puts the result to
 * work. The dialog writes into p.run.ExternalAddressBits as keys arrive, so there is no separate
 * copy to confirm: Enter keeps what stands there, Esc sets it to zero. Once the window is closed,
 * the bits go to the machine state and the main screen's address panel shows them again.
 */
#include <string>

#include "dialogs/external_address.h"
#include "dialogs/window_style.h"
#include "platform/cp866.h"
#include "screen/main_screen_layout.h"
#include "screen/primitives.h"
#include "screen/windows.h"

namespace k1804 {
namespace {

constexpr int kFirstDigitColumn = 27;  // inside column of the most significant digit
constexpr int kDigitRow = 2;

char Digit(uint8_t cell) { return static_cast<char>('0' + cell); }

uint8_t ReadDialogKey(Program& p) {
  return p.editor.LastKey = ReadKeyAmong(p.console,
                                         {0, key::Enter, key::Esc, key::Space, '0', '1'});
}

// Edits ExternalAddressBits in place; returns the closing key, Enter or Esc.
uint8_t EditAddressDigits(Program& p) {
  Console& console = p.console;
  auto& bits = p.run.ExternalAddressBits;
  int position = 0;
  for (;;) {
    console.MoveCursor(kFirstDigitColumn + position, kDigitRow);
    const uint8_t b = ReadDialogKey(p);
    if (b == key::Enter || b == key::Esc) return b;
    if (b == 0) {
      const uint8_t scanCode = p.editor.LastKey = console.ReadKey();
      if (scanCode == scan::Right) position = (position + 1) % 4;
      // Adding 3 modulo 4 is a step left that stays non-negative: 0 becomes 3, 2 becomes 1.
      if (scanCode == scan::Left) position = (position + 3) % 4;
      continue;
    }
    uint8_t& cell = bits[position];
    if (b == key::Space) cell = cell == 0 ? 1 : 0;
    if (b == '0') cell = 0;
    if (b == '1') cell = 1;
    console.MoveCursor(kFirstDigitColumn + position, kDigitRow);
    console.WriteChar(static_cast<uint8_t>(Digit(cell)));
    // Typing stops at the last digit instead of wrapping to the first as the arrows do.
    if (position != 3) ++position;
  }
}

std::string AddressDigits(const RunControl& run) {
  std::string digits;
  for (uint8_t cell : run.ExternalAddressBits) digits += Digit(cell);
  return digits;
}

}  // namespace

void AskExternalAddress(Program& p) {
  static const std::string title = Cp866(" ВНЕШНИЙ АДРЕС ");
  static const std::string prompt = Cp866(" Адрес начала программы : ");
  Console& console = p.console;
  MachineState& m = p.machine;
  const int midColumn = console.window().maxColumn / 2;
  const int midRow = console.window().maxRow / 2;
  const int y1 = midRow - 2;
  OpenWindow(console, midColumn - 21, y1, midColumn + 11, midRow + 2, title, kTitleAttribute,
             kFrameAttribute, kSingleFrame, p.windowSlots[window_slot::kDialog]);
  console.WriteLine();
  console.WriteText(prompt);
  console.WriteText(AddressDigits(p.run));
  const uint8_t closingKey = EditAddressDigits(p);
  CloseWindow(console, p.windowSlots[window_slot::kDialog]);
  // Esc does not bring back the bits from before the dialog; they become 0000 and are applied like
  // an entered address.
  if (closingKey == key::Esc) p.run.ExternalAddressBits.fill(0);
  SetExternalAddress(p, p.run.ExternalAddressBits);
  // The digits of the start-address panel, in the caller's colors.
  console.MoveCursor(layout::kStartAddressDigits.column, layout::kStartAddressDigits.row);
  console.WriteText(AddressDigits(p.run));
  // Before a run has started the counter follows the address just entered; a run under way keeps
  // its place.
  if (!p.run.RunStarted) m.MicroCounter = m.ExternalAddress;
  FlushKeyboard(console);
}

}  // namespace k1804
