#include "hosts/window/window_keys.h"

#include <array>
#include <optional>

#include "platform/cp866.h"

namespace k1804 {
namespace {

struct NavigationKey {
  SDL_Keycode key;
  SDL_Scancode keypad;  // the same key on the keypad with Num Lock off
  uint8_t scanCode;
  uint8_t ctrlScanCode;  // 0: none
};

constexpr std::array<NavigationKey, 10> kNavigationKeys = {{
    {SDLK_HOME, SDL_SCANCODE_KP_7, scan::Home, 119},
    {SDLK_UP, SDL_SCANCODE_KP_8, scan::Up, 0},
    {SDLK_PAGEUP, SDL_SCANCODE_KP_9, scan::PgUp, 132},
    {SDLK_LEFT, SDL_SCANCODE_KP_4, scan::Left, 115},
    {SDLK_RIGHT, SDL_SCANCODE_KP_6, scan::Right, 116},
    {SDLK_END, SDL_SCANCODE_KP_1, scan::End, 117},
    {SDLK_DOWN, SDL_SCANCODE_KP_2, scan::Down, 0},
    {SDLK_PAGEDOWN, SDL_SCANCODE_KP_3, scan::PgDn, 118},
    {SDLK_INSERT, SDL_SCANCODE_KP_0, scan::Ins, 0},
    {SDLK_DELETE, SDL_SCANCODE_KP_PERIOD, scan::Del, 0},
}};

std::optional<uint8_t> FunctionKeyScan(SDL_Keycode key, Uint16 modifiers) {
  if (key < SDLK_F1 || key > SDLK_F10) return std::nullopt;
  const int number = static_cast<int>(key - SDLK_F1);  // 0-9
  if (modifiers & KMOD_ALT) return static_cast<uint8_t>(104 + number);
  if (modifiers & KMOD_CTRL) return static_cast<uint8_t>(scan::CtrlF1 + number);
  if (modifiers & KMOD_SHIFT) return static_cast<uint8_t>(84 + number);
  return static_cast<uint8_t>(scan::F1 + number);
}

bool PushNavigationKey(SDL_Keycode key, SDL_Scancode scancode, Uint16 modifiers, KeyQueue& keys) {
  const bool numLock = (modifiers & KMOD_NUM) != 0;
  for (const NavigationKey& k : kNavigationKeys) {
    const bool onKeypad = scancode == k.keypad;
    if (key != k.key && !(onKeypad && !numLock)) continue;
    if (modifiers & KMOD_ALT) return false;
    if (modifiers & KMOD_CTRL) {
      if (k.ctrlScanCode == 0) return false;
      keys.PushExtended(k.ctrlScanCode);
      return true;
    }
    keys.PushExtended(k.scanCode);
    return true;
  }
  return false;
}

}  // namespace

bool PushSdlKey(SDL_Keycode key, SDL_Scancode scancode, Uint16 modifiers, KeyQueue& keys) {
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  if (const auto scanCode = FunctionKeyScan(key, modifiers)) {
    keys.PushExtended(*scanCode);
    return true;
  }
  if (PushNavigationKey(key, scancode, modifiers, keys)) return true;
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: keys.PushByte(ctrl ? 10 : key::Enter); return true;
    case SDLK_ESCAPE: keys.PushByte(key::Esc); return true;
    case SDLK_BACKSPACE: keys.PushByte(ctrl ? 127 : key::Backspace); return true;
    case SDLK_TAB:
      if (modifiers & KMOD_SHIFT)
        keys.PushExtended(15);
      else
        keys.PushByte(key::Tab);
      return true;
    default: break;
  }
  if (ctrl && !(modifiers & KMOD_ALT) && key >= SDLK_a && key <= SDLK_z) {
    keys.PushByte(static_cast<uint8_t>(key - SDLK_a + 1));
    return true;
  }
  return false;
}

int PushTypedText(std::string_view utf8, KeyQueue& keys) {
  int count = 0;
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t codePoint = DecodeUtf8(utf8, pos);
    if (codePoint < 32 || codePoint == 0x7F) continue;  // the key events carry these
    const uint8_t byte = UnicodeToCp866(codePoint);
    if (byte == 0) continue;
    keys.PushByte(byte);
    ++count;
  }
  return count;
}

}  // namespace k1804
