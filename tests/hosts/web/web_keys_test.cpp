// The page host's keys: each key and modifier gives the DOS bytes that the
// window host gives for the same key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/web/web_keys.h"
#include "platform/cp866.h"

#ifdef K1804_HAVE_WINDOW
#include "hosts/window/window_keys.h"
#endif

namespace k1804 {
namespace {

// Pops until the queue is empty and keeps the order, so an extended key reads as 0 followed by its
// scan code. The queue is left empty for the next key.
std::vector<uint8_t> Drain(KeyQueue& keys) {
  std::vector<uint8_t> bytes;
  while (!keys.Empty()) bytes.push_back(keys.Pop());
  return bytes;
}

// Each call starts with a fresh queue, so no byte of an earlier key can leak into the result. A
// key that PushDomKey turns into nothing shows up as an empty vector.
std::vector<uint8_t> DomBytes(std::string_view key, std::string_view code, int modifiers) {
  KeyQueue keys;
  PushDomKey(key, code, modifiers, keys);
  return Drain(keys);
}

TEST(WebKeys, FunctionCursorAndEditingKeys) {
  using B = std::vector<uint8_t>;
  EXPECT_EQ(DomBytes("F1", "F1", 0), (B{0, scan::F1}));
  EXPECT_EQ(DomBytes("F10", "F10", 0), (B{0, scan::F10}));
  EXPECT_EQ(DomBytes("F1", "F1", dom::Ctrl), (B{0, scan::CtrlF1}));
  // The function keys count up from a base for each modifier: Ctrl from 94, Shift from 84, Alt
  // from 104. Ctrl-F7 is 94 + 6 = 100, Shift-F6 is 84 + 5 = 89 and Alt-F2 is 104 + 1 = 105.
  EXPECT_EQ(DomBytes("F7", "F7", dom::Ctrl), (B{0, 100}));
  EXPECT_EQ(DomBytes("F6", "F6", dom::Shift), (B{0, 89}));
  EXPECT_EQ(DomBytes("F2", "F2", dom::Alt), (B{0, 105}));
  EXPECT_EQ(DomBytes("F11", "F11", 0), B{}) << "left to the browser";
  EXPECT_EQ(DomBytes("ArrowUp", "ArrowUp", 0), (B{0, scan::Up}));
  // Both keypad cases pass the code Numpad7, so only the key value can tell Home from the digit.
  EXPECT_EQ(DomBytes("Home", "Numpad7", 0), (B{0, scan::Home})) << "the keypad with Num Lock off";
  EXPECT_EQ(DomBytes("7", "Numpad7", 0), (B{'7'})) << "the keypad with Num Lock on";
  EXPECT_EQ(DomBytes("PageDown", "PageDown", dom::Ctrl), (B{0, 118}));
  EXPECT_EQ(DomBytes("ArrowDown", "ArrowDown", dom::Ctrl), B{});
  EXPECT_EQ(DomBytes("Enter", "NumpadEnter", 0), (B{13}));
  EXPECT_EQ(DomBytes("Enter", "Enter", dom::Ctrl), (B{10}));
  EXPECT_EQ(DomBytes("Escape", "Escape", 0), (B{27}));
  EXPECT_EQ(DomBytes("Backspace", "Backspace", 0), (B{8}));
  EXPECT_EQ(DomBytes("Tab", "Tab", dom::Shift), (B{0, 15}));
  EXPECT_EQ(DomBytes(" ", "Space", 0), (B{' '}));
}

TEST(WebKeys, LettersCyrillicAndCtrl) {
  using B = std::vector<uint8_t>;
  EXPECT_EQ(DomBytes("ж", "Semicolon", 0), (B{UnicodeToCp866(U'ж')}));
  EXPECT_EQ(DomBytes("Ё", "Backquote", dom::Shift), (B{UnicodeToCp866(U'Ё')}));
  // The next case holds the same three modifiers and does type its character, so the empty result
  // here comes from the character and not from Ctrl or Alt.
  EXPECT_EQ(DomBytes("€", "KeyE", dom::AltGraph | dom::Ctrl | dom::Alt), B{})
      << "not in code page 866";
  EXPECT_EQ(DomBytes("@", "KeyQ", dom::AltGraph | dom::Ctrl | dom::Alt), (B{'@'})) << "AltGr types";
  EXPECT_EQ(DomBytes("x", "KeyX", dom::Alt), B{}) << "Alt with a letter is no letter";
  // A control code is the letter's place in the alphabet: C is the third, so Ctrl-C gives 3.
  EXPECT_EQ(DomBytes("c", "KeyC", dom::Ctrl), (B{3}));
  // The key here is the Cyrillic letter that looks like a Latin c. It has no control code of its
  // own, so the 3 has to come from the code KeyC.
  EXPECT_EQ(DomBytes("с", "KeyC", dom::Ctrl), (B{3})) << "a Cyrillic layout: the key's Latin place";
  EXPECT_EQ(DomBytes("1", "Digit1", dom::Ctrl), B{});
  EXPECT_EQ(DomBytes("Shift", "ShiftLeft", dom::Shift), B{});
  EXPECT_EQ(DomBytes("Unidentified", "", 0), B{});
}

#ifdef K1804_HAVE_WINDOW
// What the window host gives for a key: the key event's bytes, or else the
// text SDL types for it (none with Ctrl or Alt held).
std::vector<uint8_t> SdlBytes(SDL_Keycode key, SDL_Scancode scancode, Uint16 mod,
                              const char* text) {
  KeyQueue keys;
  // Text is added only when PushSdlKey did not take the key. Without that test a key that gives
  // bytes as an event and also has text would be counted twice.
  if (!PushSdlKey(key, scancode, mod, keys) && text && !(mod & (KMOD_CTRL | KMOD_ALT)))
    PushTypedText(text, keys);
  return Drain(keys);
}

// Runs 53 keys (17 listed, 10 function keys, 26 letters) through 6 modifier sets and compares the
// two hosts' bytes, so neither side needs a table of expected values.
TEST(WebKeys, SameBytesAsTheWindowHost) {
  // The strings are borrowed pointers, so whatever they point to must outlive the table.
  struct Key {
    const char* domKey;
    const char* domShiftedKey;
    const char* domCode;
    SDL_Keycode sdl;
    SDL_Scancode scancode;
  };
  std::vector<Key> table = {
      {"Home", "Home", "Home", SDLK_HOME, SDL_SCANCODE_HOME},
      {"End", "End", "End", SDLK_END, SDL_SCANCODE_END},
      {"PageUp", "PageUp", "PageUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP},
      {"PageDown", "PageDown", "PageDown", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN},
      {"ArrowLeft", "ArrowLeft", "ArrowLeft", SDLK_LEFT, SDL_SCANCODE_LEFT},
      {"ArrowRight", "ArrowRight", "ArrowRight", SDLK_RIGHT, SDL_SCANCODE_RIGHT},
      {"ArrowUp", "ArrowUp", "ArrowUp", SDLK_UP, SDL_SCANCODE_UP},
      {"ArrowDown", "ArrowDown", "ArrowDown", SDLK_DOWN, SDL_SCANCODE_DOWN},
      {"Insert", "Insert", "Insert", SDLK_INSERT, SDL_SCANCODE_INSERT},
      {"Delete", "Delete", "Delete", SDLK_DELETE, SDL_SCANCODE_DELETE},
      {"Enter", "Enter", "Enter", SDLK_RETURN, SDL_SCANCODE_RETURN},
      {"Escape", "Escape", "Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE},
      {"Backspace", "Backspace", "Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE},
      {"Tab", "Tab", "Tab", SDLK_TAB, SDL_SCANCODE_TAB},
      {" ", " ", "Space", SDLK_SPACE, SDL_SCANCODE_SPACE},
      {"0", ")", "Digit0", SDLK_0, SDL_SCANCODE_0},
      {"1", "!", "Digit1", SDLK_1, SDL_SCANCODE_1},
  };
  for (int i = 0; i < 10; ++i) {
    static const char* names[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
    // SDL numbers F1 to F10 consecutively, both as key codes and as scancodes, so adding i reaches
    // the right key.
    table.push_back({names[i], names[i], names[i], SDLK_F1 + i,
                     static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i)});
  }
  // Static arrays keep the strings in place while the table holds their c_str() pointers. Each
  // element is assigned before its pointer is taken and is not changed afterwards in this run.
  static std::string letters[26][2];
  for (int i = 0; i < 26; ++i) {
    letters[i][0] = std::string(1, static_cast<char>('a' + i));
    letters[i][1] = std::string(1, static_cast<char>('A' + i));
    // Declared inside the loop but static: an ordinary local would be destroyed after each pass
    // and leave domCode dangling.
    static std::string codes[26];
    codes[i] = "Key" + letters[i][1];
    // SDL names a letter key by its lower-case character whether or not Shift is held, so only the
    // DOM side needs the upper-case form.
    table.push_back({letters[i][0].c_str(), letters[i][1].c_str(), codes[i].c_str(), SDLK_a + i,
                     static_cast<SDL_Scancode>(SDL_SCANCODE_A + i)});
  }
  const struct {
    int dom;
    Uint16 sdl;
  } modifiers[] = {{0, 0},
                   {dom::Shift, KMOD_LSHIFT},
                   {dom::Ctrl, KMOD_LCTRL},
                   {dom::Alt, KMOD_LALT},
                   {dom::Ctrl | dom::Shift, KMOD_LCTRL | KMOD_LSHIFT},
                   {dom::Ctrl | dom::Alt, KMOD_LCTRL | KMOD_LALT}};
  for (const Key& k : table) {
    for (const auto& m : modifiers) {
      const bool shifted = (m.dom & dom::Shift) != 0;
      const char* domKey = shifted ? k.domShiftedKey : k.domKey;
      // One byte means the key types a character, as "a" or " " does. "F1" and "Home" are longer,
      // so they pass no text to the SDL side.
      const bool typesText = std::string_view(k.domKey).size() == 1;
      EXPECT_EQ(DomBytes(domKey, k.domCode, m.dom),
                SdlBytes(k.sdl, k.scancode, m.sdl, typesText ? domKey : nullptr))
          << k.domCode << " with modifiers " << m.dom;
    }
  }
}
#endif

}  // namespace
}  // namespace k1804
