#pragma once
// What must hold for any text given to the key-token parser of the script
// host: it either refuses the text with std::invalid_argument or gives
// well-formed keystrokes, which written back as tokens read the same again.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_checks.h"
#include "hosts/script/script_host.h"

namespace k1804::fuzzing {

// The extended keys by name, kept apart from the parser's own table.
inline const char* ExtendedKeyName(uint8_t scanCode) {
  switch (scanCode) {
    case 59: return "F1";
    case 60: return "F2";
    case 61: return "F3";
    case 62: return "F4";
    case 63: return "F5";
    case 64: return "F6";
    case 65: return "F7";
    case 66: return "F8";
    case 67: return "F9";
    case 68: return "F10";
    case 94: return "C-F1";
    case 89: return "S-F6";
    case 100: return "C-F7";
    case 101: return "C-F8";
    case 71: return "Home";
    case 72: return "Up";
    case 73: return "PgUp";
    case 75: return "Left";
    case 77: return "Right";
    case 79: return "End";
    case 80: return "Down";
    case 81: return "PgDn";
    case 82: return "Ins";
    case 83: return "Del";
    default: return nullptr;
  }
}

inline bool SameTokens(const std::vector<KeyToken>& a, const std::vector<KeyToken>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].bytes != b[i].bytes || a[i].idlePolls != b[i].idlePolls) return false;
  return true;
}

inline std::string TokensAsText(const std::vector<KeyToken>& tokens) {
  std::string text;
  for (const KeyToken& t : tokens) {
    if (t.idlePolls > 0) {
      text += "Idle:" + std::to_string(t.idlePolls);
    } else if (t.bytes.size() == 2) {
      text += ExtendedKeyName(t.bytes[1]);
    } else {
      text += "Byte:" + std::to_string(t.bytes[0]);
    }
    text += ' ';
  }
  return text;
}

inline void CheckKeyTokens(std::string_view text) {
  std::vector<KeyToken> tokens;
  try {
    tokens = ParseKeyTokens(text);
  } catch (const std::invalid_argument&) {
    return;  // refused with a message: what the command line shows
  }
  for (const KeyToken& t : tokens) {
    if (t.idlePolls != 0) {
      Require(t.idlePolls > 0 && t.bytes.empty(), "an idle token types nothing");
      continue;
    }
    Require(t.bytes.size() == 1 || t.bytes.size() == 2, "a keystroke is one or two bytes");
    if (t.bytes.size() == 2)
      Require(t.bytes[0] == 0 && ExtendedKeyName(t.bytes[1]) != nullptr,
              "a two-byte keystroke is 0 and the scan code of a named key");
  }
  Require(SameTokens(ParseKeyTokens(TokensAsText(tokens)), tokens),
          "keystrokes written back as tokens read the same");
  std::vector<KeyToken> longer = tokens;
  longer.push_back({{0, 59}, 0});
  Require(SameTokens(ParseKeyTokens(std::string(text) + " F1"), longer),
          "a token after a complete text adds just that keystroke");
}

}  // namespace k1804::fuzzing
