#include "hosts/web/web_keys.h"

#include <array>
#include <optional>

#include "platform/cp866.h"
#include "hosts/common/pc_keyboard.h"

namespace k1804 {
namespace {

// The DOM's names of the cursor and editing keys; the keypad with Num Lock
// off gives the same names.
struct DomKeyName {
  std::string_view key;
  PcKey pcKey;
};

constexpr std::array<DomKeyName, 14> kDomKeys = {{
    {"Home", PcKey::Home},
    {"ArrowUp", PcKey::Up},
    {"PageUp", PcKey::PgUp},
    {"ArrowLeft", PcKey::Left},
    {"ArrowRight", PcKey::Right},
    {"End", PcKey::End},
    {"ArrowDown", PcKey::Down},
    {"PageDown", PcKey::PgDn},
    {"Insert", PcKey::Ins},
    {"Delete", PcKey::Del},
    {"Enter", PcKey::Enter},
    {"Escape", PcKey::Esc},
    {"Backspace", PcKey::Backspace},
    {"Tab", PcKey::Tab},
}};

// "F1" … "F10": 1 … 10.
std::optional<int> FunctionKeyNumber(std::string_view key) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return std::nullopt;
  int number = 0;
  for (char c : key.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number < 1 || number > 10) return std::nullopt;
  return number;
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
bool PushTypedKey(std::string_view key, KeyQueue& keys) {
  size_t pos = 0;
  const char32_t codePoint = DecodeUtf8(key, pos);
  return pos == key.size() && PushPrintableCharacter(codePoint, keys);
}

}  // namespace

bool PushDomKey(std::string_view key, std::string_view code, int modifiers, KeyQueue& keys) {
  // AltGr reaches the page as Ctrl and Alt held together; it only types.
  const int held = modifiers & dom::AltGraph ? modifiers & ~(dom::Ctrl | dom::Alt) : modifiers;
  const HeldModifiers pc{(held & dom::Shift) != 0, (held & dom::Ctrl) != 0, (held & dom::Alt) != 0};
  if (const auto number = FunctionKeyNumber(key)) {
    PushFunctionKey(*number, pc, keys);
    return true;
  }
  for (const DomKeyName& k : kDomKeys)
    if (key == k.key) return PushPcKey(k.pcKey, pc, keys);
  if (pc.ctrl && !pc.alt) {
    const auto letter = CtrlLetter(key, code);
    if (letter) PushCtrlLetter(*letter, keys);
    return letter.has_value();
  }
  if (pc.ctrl || pc.alt) return false;
  return PushTypedKey(key, keys);
}

}  // namespace k1804
