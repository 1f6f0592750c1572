/*
 * Translates key presses and their held modifiers into plain bytes or extended codes in a
 * KeyQueue. Where a function returns bool, false means that the press has no code and nothing was
 * queued.
 */
#include "hosts/common/pc_keyboard.h"

#include <array>

#include "platform/cp866.h"

namespace k1804 {
namespace {

struct CursorKeyCodes {
  uint8_t scanCode;
  uint8_t ctrlScanCode;  // 0: none
};

// In the order of PcKey.
constexpr std::array<CursorKeyCodes, 10> kCursorKeys = {{
    {scan::Home, 119},
    {scan::Up, 0},
    {scan::PgUp, 132},
    {scan::Left, 115},
    {scan::Right, 116},
    {scan::End, 117},
    {scan::Down, 0},
    {scan::PgDn, 118},
    {scan::Ins, 0},
    {scan::Del, 0},
}};

bool PushCursorKey(const CursorKeyCodes& codes, HeldModifiers held, KeyQueue& keys) {
  if (held.alt) return false;
  if (held.ctrl) {
    // Ctrl with Up, Down, Ins or Del queues nothing rather than passing as the plain key.
    if (codes.ctrlScanCode == 0) return false;
    keys.PushExtended(codes.ctrlScanCode);
    return true;
  }
  keys.PushExtended(codes.scanCode);
  return true;
}

}  // namespace

void PushFunctionKey(int number, HeldModifiers held, KeyQueue& keys) {
  // The number must be 1 to 10. With several modifiers held, Alt wins over Ctrl and Ctrl over
  // Shift; Alt+F3 gives 104 + 2 = 106.
  const int index = number - 1;  // 0-9
  if (held.alt)
    keys.PushExtended(static_cast<uint8_t>(104 + index));
  else if (held.ctrl)
    keys.PushExtended(static_cast<uint8_t>(scan::CtrlF1 + index));
  else if (held.shift)
    keys.PushExtended(static_cast<uint8_t>(84 + index));
  else
    keys.PushExtended(static_cast<uint8_t>(scan::F1 + index));
}

bool PushPcKey(PcKey key, HeldModifiers held, KeyQueue& keys) {
  switch (key) {
    case PcKey::Enter: keys.PushByte(held.ctrl ? 10 : key::Enter); return true;
    case PcKey::Esc: keys.PushByte(key::Esc); return true;
    case PcKey::Backspace: keys.PushByte(held.ctrl ? 127 : key::Backspace); return true;
    case PcKey::Tab:
      if (held.shift)
        keys.PushExtended(15);
      else
        keys.PushByte(key::Tab);
      return true;
    // The key's value is the table index, so the ten cursor keys must have the values 0 to 9 in
    // PcKey.
    default: return PushCursorKey(kCursorKeys[static_cast<size_t>(key)], held, keys);
  }
}

void PushCtrlLetter(char letter, KeyQueue& keys) {
  // The letter must be a lowercase a to z: 'c' gives 3.
  keys.PushByte(static_cast<uint8_t>(letter - 'a' + 1));
}

bool PushPrintableCharacter(char32_t codePoint, KeyQueue& keys) {
  if (codePoint < 32 || codePoint == 0x7F) return false;
  const uint8_t byte = UnicodeToCp866(codePoint);
  // 0 means no CP866 byte; queued, it would read as the start of an extended key.
  if (byte == 0) return false;
  keys.PushByte(byte);
  return true;
}

}  // namespace k1804
