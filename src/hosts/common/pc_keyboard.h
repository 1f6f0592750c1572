#pragma once
// What the PC's keyboard gives for its keys, whatever a host reads them from
// (SDL's key events, the page's KeyboardEvent): a host names the key and the
// modifiers held, and these push the bytes a DOS program reads.
#include <cstdint>

#include "platform/key_queue.h"

namespace k1804 {

struct HeldModifiers {
  bool shift = false, ctrl = false, alt = false;
};

// The cursor keys (Home … Del) and the editing keys (Enter … Tab), which a
// host finds by names of its own.
enum class PcKey : uint8_t {
  Home,
  Up,
  PgUp,
  Left,
  Right,
  End,
  Down,
  PgDn,
  Ins,
  Del,
  Enter,
  Esc,
  Backspace,
  Tab,
};

// F1 … F10 (number 1 to 10), with Alt, Ctrl or Shift (the first one held)
// a scan code of their own.
void PushFunctionKey(int number, HeldModifiers held, KeyQueue& keys);

// False for a key that gives nothing with what is held: a cursor key with
// Alt, and with Ctrl those that have no Ctrl code (Up, Down, Ins, Del).
bool PushPcKey(PcKey key, HeldModifiers held, KeyQueue& keys);

// Ctrl with a Latin letter ('a' … 'z'): 1 … 26.
void PushCtrlLetter(char letter, KeyQueue& keys);

// A printable character typed, as its code page 866 byte. False for a control
// character (the key events carry those) and for one the code page lacks.
bool PushPrintableCharacter(char32_t codePoint, KeyQueue& keys);

}  // namespace k1804
