#include "hosts/terminal/terminal_keys.h"

#include <curses.h>

#include <array>
#include <utility>

#include "platform/cp866.h"

namespace k1804 {
namespace {

// Function keys as terminfo numbers them (xterm's scheme): kf1-kf12 plain,
// kf13-kf24 with Shift, kf25-kf36 with Ctrl, kf49-kf60 with Alt. The DOS
// keyboard has scan codes for F1-F10 in each of these four groups.
bool PushFunctionKey(int number, KeyQueue& keys) {
  struct Group {
    int firstKey;
    uint8_t firstScan;
  };
  constexpr std::array<Group, 4> groups = {
      {{1, scan::F1}, {13, 84}, {25, scan::CtrlF1}, {49, 104}}};
  for (const Group& g : groups) {
    if (number >= g.firstKey && number < g.firstKey + 10) {
      keys.PushExtended(static_cast<uint8_t>(g.firstScan + number - g.firstKey));
      return true;
    }
  }
  return false;
}

constexpr std::array<std::pair<int, uint8_t>, 17> kCursorKeys = {{
    {KEY_HOME, scan::Home},
    {KEY_A1, scan::Home},
    {KEY_FIND, scan::Home},
    {KEY_END, scan::End},
    {KEY_C1, scan::End},
    {KEY_SELECT, scan::End},
    {KEY_UP, scan::Up},
    {KEY_DOWN, scan::Down},
    {KEY_LEFT, scan::Left},
    {KEY_RIGHT, scan::Right},
    {KEY_PPAGE, scan::PgUp},
    {KEY_A3, scan::PgUp},
    {KEY_NPAGE, scan::PgDn},
    {KEY_C3, scan::PgDn},
    {KEY_IC, scan::Ins},
    {KEY_DC, scan::Del},
    {KEY_BTAB, 15},
}};

// Ctrl with the cursor keys; ncurses gives these only as extended key names.
constexpr std::array<std::pair<std::string_view, uint8_t>, 6> kCtrlCursorKeys = {{
    {"kLFT5", 115},
    {"kRIT5", 116},
    {"kEND5", 117},
    {"kNXT5", 118},
    {"kHOM5", 119},
    {"kPRV5", 132},
}};

}  // namespace

bool PushCursesKey(int keyCode, std::string_view keyName, KeyQueue& keys) {
  if (keyCode >= KEY_F(1) && keyCode <= KEY_F(63)) return PushFunctionKey(keyCode - KEY_F(0), keys);
  for (const auto& [code, scanCode] : kCursorKeys) {
    if (code == keyCode) {
      keys.PushExtended(scanCode);
      return true;
    }
  }
  switch (keyCode) {
    case KEY_BACKSPACE: keys.PushByte(key::Backspace); return true;
    case KEY_ENTER: keys.PushByte(key::Enter); return true;
    default: break;
  }
  for (const auto& [name, scanCode] : kCtrlCursorKeys) {
    if (name == keyName) {
      keys.PushExtended(scanCode);
      return true;
    }
  }
  return false;
}

bool PushTypedCharacter(char32_t character, KeyQueue& keys) {
  if (character == 0) {  // Ctrl-@ (Ctrl-Space)
    keys.PushExtended(3);
    return true;
  }
  if (character == 0x7F) {  // what most terminals send for Backspace
    keys.PushByte(key::Backspace);
    return true;
  }
  if (character < 0x7F) {
    keys.PushByte(static_cast<uint8_t>(character));
    return true;
  }
  const uint8_t byte = UnicodeToCp866(character);
  if (byte == 0) return false;
  keys.PushByte(byte);
  return true;
}

}  // namespace k1804
