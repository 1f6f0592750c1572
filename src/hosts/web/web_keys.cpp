#include "hosts/web/web_keys.h"

#include <array>
#include <optional>

#include "platform/cp866.h"

namespace k1804 {
namespace {

struct NavigationKey {
  std::string_view key;  // the DOM's name; the keypad with Num Lock off gives the same
  uint8_t scanCode;
  uint8_t ctrlScanCode;  // 0: none
};

constexpr std::array<NavigationKey, 10> kNavigationKeys = {{
    {"Home", scan::Home, 119},
    {"ArrowUp", scan::Up, 0},
    {"PageUp", scan::PgUp, 132},
    {"ArrowLeft", scan::Left, 115},
    {"ArrowRight", scan::Right, 116},
    {"End", scan::End, 117},
    {"ArrowDown", scan::Down, 0},
    {"PageDown", scan::PgDn, 118},
    {"Insert", scan::Ins, 0},
    {"Delete", scan::Del, 0},
}};

std::optional<uint8_t> FunctionKeyScan(std::string_view key, int modifiers) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return std::nullopt;
  int number = 0;
  for (char c : key.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number < 1 || number > 10) return std::nullopt;
  --number;  // 0-9
  if (modifiers & dom::Alt) return static_cast<uint8_t>(104 + number);
  if (modifiers & dom::Ctrl) return static_cast<uint8_t>(scan::CtrlF1 + number);
  if (modifiers & dom::Shift) return static_cast<uint8_t>(84 + number);
  return static_cast<uint8_t>(scan::F1 + number);
}

bool PushNavigationKey(std::string_view key, int modifiers, KeyQueue& keys) {
  for (const NavigationKey& k : kNavigationKeys) {
    if (key != k.key) continue;
    if (modifiers & dom::Alt) return false;
    if (modifiers & dom::Ctrl) {
      if (k.ctrlScanCode == 0) return false;
      keys.PushExtended(k.ctrlScanCode);
      return true;
    }
    keys.PushExtended(k.scanCode);
    return true;
  }
  return false;
}

// The letter of a Ctrl combination: the layout's Latin letter, else the
// letter of the key's place on a US keyboard ("KeyA"), as SDL falls back to
// for layouts without Latin letters.
std::optional<char> CtrlLetter(std::string_view key, std::string_view code) {
  if (key.size() == 1) {
    const char c = key[0];
    if (c >= 'a' && c <= 'z') return c;
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  }
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return static_cast<char>(code[3] - 'A' + 'a');
  return std::nullopt;
}

// A key whose name is one printable character types it.
bool PushTypedCharacter(std::string_view key, KeyQueue& keys) {
  size_t pos = 0;
  const char32_t codePoint = DecodeUtf8(key, pos);
  if (pos != key.size() || codePoint < 32 || codePoint == 0x7F) return false;
  const uint8_t byte = UnicodeToCp866(codePoint);
  if (byte == 0) return false;
  keys.PushByte(byte);
  return true;
}

}  // namespace

bool PushDomKey(std::string_view key, std::string_view code, int modifiers, KeyQueue& keys) {
  const bool altGraph = (modifiers & dom::AltGraph) != 0;
  // AltGr reaches the page as Ctrl and Alt held together; it only types.
  const int held = altGraph ? modifiers & ~(dom::Ctrl | dom::Alt) : modifiers;
  const bool ctrl = (held & dom::Ctrl) != 0;
  if (const auto scanCode = FunctionKeyScan(key, held)) {
    keys.PushExtended(*scanCode);
    return true;
  }
  if (PushNavigationKey(key, held, keys)) return true;
  if (key == "Enter") {
    keys.PushByte(ctrl ? 10 : key::Enter);
    return true;
  }
  if (key == "Escape") {
    keys.PushByte(key::Esc);
    return true;
  }
  if (key == "Backspace") {
    keys.PushByte(ctrl ? 127 : key::Backspace);
    return true;
  }
  if (key == "Tab") {
    if (held & dom::Shift)
      keys.PushExtended(15);
    else
      keys.PushByte(key::Tab);
    return true;
  }
  if (ctrl && !(held & dom::Alt)) {
    if (const auto letter = CtrlLetter(key, code)) {
      keys.PushByte(static_cast<uint8_t>(*letter - 'a' + 1));
      return true;
    }
    return false;
  }
  if (held & (dom::Ctrl | dom::Alt)) return false;
  return PushTypedCharacter(key, keys);
}

}  // namespace k1804
