/*
 * Turns SDL key presses and typed text into input for a KeyQueue. PushSdlKey tries function keys,
 * cursor keys, editing keys and Ctrl with a letter, in that order, and declines the rest.
 * Characters come separately through PushTypedText, which takes them already composed as UTF-8.
 */
#include "hosts/window/window_keys.h"

#include <array>
#include <optional>

#include "platform/cp866.h"
#include "hosts/common/pc_keyboard.h"

namespace k1804 {
namespace {

// SDL's cursor keys, and the keypad's with Num Lock off.
struct SdlCursorKey {
  SDL_Keycode key;
  SDL_Scancode keypad;
  PcKey pcKey;
};

constexpr std::array<SdlCursorKey, 10> kCursorKeys = {{
    {SDLK_HOME, SDL_SCANCODE_KP_7, PcKey::Home},
    {SDLK_UP, SDL_SCANCODE_KP_8, PcKey::Up},
    {SDLK_PAGEUP, SDL_SCANCODE_KP_9, PcKey::PgUp},
    {SDLK_LEFT, SDL_SCANCODE_KP_4, PcKey::Left},
    {SDLK_RIGHT, SDL_SCANCODE_KP_6, PcKey::Right},
    {SDLK_END, SDL_SCANCODE_KP_1, PcKey::End},
    {SDLK_DOWN, SDL_SCANCODE_KP_2, PcKey::Down},
    {SDLK_PAGEDOWN, SDL_SCANCODE_KP_3, PcKey::PgDn},
    {SDLK_INSERT, SDL_SCANCODE_KP_0, PcKey::Ins},
    {SDLK_DELETE, SDL_SCANCODE_KP_PERIOD, PcKey::Del},
}};

std::optional<PcKey> CursorKey(SDL_Keycode key, SDL_Scancode scancode, bool numLock) {
  // With Num Lock on the keypad's scancodes match nothing here, which leaves its digits to the
  // typed text; the separate cursor keys match by keycode in either state.
  for (const SdlCursorKey& k : kCursorKeys)
    if (key == k.key || (scancode == k.keypad && !numLock)) return k.pcKey;
  return std::nullopt;
}

std::optional<PcKey> EditingKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return PcKey::Enter;
    case SDLK_ESCAPE: return PcKey::Esc;
    case SDLK_BACKSPACE: return PcKey::Backspace;
    case SDLK_TAB: return PcKey::Tab;
    default: return std::nullopt;
  }
}

}  // namespace

bool PushSdlKey(SDL_Keycode key, SDL_Scancode scancode, Uint16 modifiers, KeyQueue& keys) {
  const HeldModifiers held{(modifiers & KMOD_SHIFT) != 0, (modifiers & KMOD_CTRL) != 0,
                           (modifiers & KMOD_ALT) != 0};
  // SDL numbers F1 to F10 consecutively, so F3 gives 2 + 1 = 3.
  if (key >= SDLK_F1 && key <= SDLK_F10) {
    PushFunctionKey(static_cast<int>(key - SDLK_F1) + 1, held, keys);
    return true;
  }
  if (const auto pcKey = CursorKey(key, scancode, (modifiers & KMOD_NUM) != 0))
    return PushPcKey(*pcKey, held, keys);
  if (const auto pcKey = EditingKey(key)) return PushPcKey(*pcKey, held, keys);
  // With Alt held as well the letter is declined, not sent as a Ctrl letter.
  if (held.ctrl && !held.alt && key >= SDLK_a && key <= SDLK_z) {
    PushCtrlLetter(static_cast<char>('a' + (key - SDLK_a)), keys);
    return true;
  }
  return false;
}

int PushTypedText(std::string_view utf8, KeyQueue& keys) {
  int count = 0;
  // DecodeUtf8 moves pos past each character, so the loop has no step of its own.
  for (size_t pos = 0; pos < utf8.size();)
    if (PushPrintableCharacter(DecodeUtf8(utf8, pos), keys)) ++count;
  return count;
}

}  // namespace k1804
