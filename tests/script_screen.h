#pragma once
// Reading the screen of a whole-program session run through the script host.
#include <string>
#include <utility>

#include "hosts/script/script_host.h"
#include "platform/cp866.h"

namespace k1804 {

// Start-up shows the help page of function keys first; Space closes it.
inline ScriptSession AfterHelp(const std::string& keys) { return RunScript("Space " + keys); }

// count cells from (column, row), 1-based, as UTF-8.
inline std::string Text(const ScriptSession& s, int column, int row, int count) {
  std::string out;
  for (int i = 0; i < count; ++i)
    out += static_cast<char>(s.program->console.screen().at(column - 1 + i, row - 1).character);
  return Cp866ToUtf8(out);
}

inline uint8_t Attr(const ScriptSession& s, int column, int row) {
  return s.program->console.screen().at(column - 1, row - 1).attribute;
}

inline std::pair<int, int> Cursor(const ScriptSession& s) {
  const TextScreen& screen = s.program->console.screen();
  return {screen.cursorColumn + 1, screen.cursorRow + 1};
}

}  // namespace k1804
