#include "hosts/terminal/terminal_keys.h"

#include <curses.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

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

// The modifiers of a function key, as xterm counts them (its parameter - 1).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

// The DOS scan code of F1-F10 with modifiers; 0 for F11, F12 and beyond.
uint8_t ScanOf(int functionKey, int modifiers) {
  if (functionKey < 1 || functionKey > 10) return 0;
  const int offset = functionKey - 1;
  if (modifiers & kAlt) return static_cast<uint8_t>(104 + offset);
  if (modifiers & kCtrl) return static_cast<uint8_t>(scan::CtrlF1 + offset);
  if (modifiers & kShift) return static_cast<uint8_t>(84 + offset);
  return static_cast<uint8_t>(scan::F1 + offset);
}

// The function key of a VT220 code ("\e[17~" is F6), with the Shift that
// F13-F20 stand for on the keyboards that send them (F13 is Shift-F3).
struct VtKey {
  int number;
  int code;
  int modifiers;
};
constexpr std::array<VtKey, 20> kVtKeys = {{
    {1, 11, 0},      {2, 12, 0},      {3, 13, 0},      {4, 14, 0},      {5, 15, 0},
    {6, 17, 0},      {7, 18, 0},      {8, 19, 0},      {9, 20, 0},      {10, 21, 0},
    {11, 23, 0},     {12, 24, 0},     {3, 25, kShift}, {4, 26, kShift}, {5, 28, kShift},
    {6, 29, kShift}, {7, 31, kShift}, {8, 32, kShift}, {9, 33, kShift}, {10, 34, kShift},
}};

std::optional<VtKey> VtKeyOfCode(int code) {
  for (const VtKey& k : kVtKeys)
    if (k.code == code) return k;
  return std::nullopt;
}

// A whole number of 1 to 3 digits at the start of text; -1 otherwise.
int LeadingNumber(std::string_view text, size_t& length) {
  length = 0;
  int value = 0;
  while (length < text.size() && length < 3 && text[length] >= '0' && text[length] <= '9')
    value = value * 10 + (text[length++] - '0');
  return length == 0 ? -1 : value;
}

// "\e[" followed by the rest.
uint8_t ScanOfCsi(std::string_view rest) {
  if (rest.size() == 2 && rest[0] == '[' && rest[1] >= 'A' && rest[1] <= 'E')
    return ScanOf(rest[1] - 'A' + 1, 0);  // the Linux console's F1-F5
  size_t length = 0;
  const int code = LeadingNumber(rest, length);
  if (code < 0) return 0;
  rest.remove_prefix(length);
  int modifiers = 0;
  if (!rest.empty() && rest[0] == ';') {  // xterm: "\e[CODE;M~", "\e[1;MP"
    const int parameter = LeadingNumber(rest.substr(1), length);
    if (parameter < 2 || parameter > 16) return 0;
    modifiers = parameter - 1;
    rest.remove_prefix(1 + length);
  }
  if (rest.size() != 1) return 0;
  const char last = rest[0];
  if (code == 1 && last >= 'P' && last <= 'S') return ScanOf(last - 'P' + 1, modifiers);
  const std::optional<VtKey> key = VtKeyOfCode(code);
  if (!key) return 0;
  switch (last) {
    case '~': break;
    case '$': modifiers |= kShift; break;          // rxvt
    case '^': modifiers |= kCtrl; break;           // rxvt
    case '@': modifiers |= kCtrl | kShift; break;  // rxvt
    default: return 0;
  }
  return ScanOf(key->number, modifiers | key->modifiers);
}

// "\eO" followed by the rest: "\eOP", and older xterms' "\eO2P".
uint8_t ScanOfSs3(std::string_view rest) {
  int modifiers = 0;
  if (rest.size() == 2 && rest[0] >= '2' && rest[0] <= '9') {
    modifiers = rest[0] - '1';
    rest.remove_prefix(1);
  }
  if (rest.size() != 1 || rest[0] < 'P' || rest[0] > 'S') return 0;
  return ScanOf(rest[0] - 'P' + 1, modifiers);
}

// Every form the common terminals send F1-F10 in, with every modifier.
std::vector<std::string> KnownFunctionSequences() {
  std::vector<std::string> sequences;
  for (char c = 'P'; c <= 'S'; ++c) sequences.push_back(std::string("O") + c);
  for (char c = 'A'; c <= 'E'; ++c) sequences.push_back(std::string("[[") + c);
  for (int m = 2; m <= 8; ++m) {
    for (char c = 'P'; c <= 'S'; ++c) {
      sequences.push_back("[1;" + std::to_string(m) + c);
      sequences.push_back("O" + std::to_string(m) + c);
    }
  }
  for (const VtKey& key : kVtKeys) {
    const std::string code = "[" + std::to_string(key.code);
    for (const char* last : {"~", "$", "^", "@"}) sequences.push_back(code + last);
    for (int m = 2; m <= 8; ++m) sequences.push_back(code + ";" + std::to_string(m) + "~");
  }
  return sequences;
}

// Key codes for the sequences taught to ncurses, far above its own.
constexpr int kOwnKeyCodes = 0x3000;

}  // namespace

uint8_t DosScanOfFunctionSequence(std::string_view bytes) {
  if (bytes.size() < 3 || bytes[0] != '') return 0;
  if (bytes[1] == '[') return ScanOfCsi(bytes.substr(2));
  if (bytes[1] == 'O') return ScanOfSs3(bytes.substr(2));
  return 0;
}

TerminalKeyTable TerminalKeyTable::ForCurrentTerminal(std::string_view term) {
  TerminalKeyTable table;
  // The description's own function keys, read by their form.
  for (int n = 1; n <= 63; ++n) {
    const std::string name = "kf" + std::to_string(n);
    const char* value = tigetstr(name.c_str());
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) continue;
    // 0 too: a key of the description that a DOS keyboard lacks (rxvt's
    // kf21 is Shift-F11) is never read in another terminal's numbering.
    table.Add(KEY_F(n), DosScanOfFunctionSequence(value));
  }
  // The sequences of the other common terminals.
  int next = kOwnKeyCodes;
  for (const std::string& sequence : KnownFunctionSequences()) {
    const uint8_t scanCode = DosScanOfFunctionSequence(sequence);
    if (scanCode == 0) continue;
    const int code = key_defined(sequence.c_str());
    if (code == 0) {
      if (define_key(sequence.c_str(), next) == OK) table.Add(next++, scanCode);
    } else if (code > 0 && code >= KEY_F(1) && code <= KEY_F(63)) {
      table.Add(code, scanCode);  // kept as the description reads it, if it has it
    }
  }
  // The Linux console sends Ctrl-F7 and Ctrl-F8 as F7 and F8: Shift-F7 and
  // Shift-F8, which nothing else uses, stand in for them there.
  if (term.substr(0, 5) == "linux") {
    for (auto& entry : table.scans_) {
      if (entry.second == 90) entry.second = scan::CtrlF7;
      if (entry.second == 91) entry.second = scan::CtrlF8;
    }
    table.instead_["Ctrl-F7"] = "Shift-F7";
    table.instead_["Ctrl-F8"] = "Shift-F8";
  }
  return table;
}

bool TerminalKeyTable::Knows(int keyCode) const { return scans_.contains(keyCode); }

uint8_t TerminalKeyTable::ScanOf(int keyCode) const {
  const auto found = scans_.find(keyCode);
  return found == scans_.end() ? 0 : found->second;
}

std::string TerminalKeyTable::Instead(std::string_view key) const {
  const auto found = instead_.find(key);
  return found == instead_.end() ? std::string() : found->second;
}

bool PushCursesKey(int keyCode, std::string_view keyName, const TerminalKeyTable& table,
                   KeyQueue& keys) {
  if (!table.Knows(keyCode)) return PushCursesKey(keyCode, keyName, keys);
  const uint8_t scanCode = table.ScanOf(keyCode);
  if (scanCode != 0) keys.PushExtended(scanCode);
  return scanCode != 0;
}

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
