#pragma once
// What the dialog tests share: a program on the fake host (key_host.h) with
// its screen covered by a pattern, and readers of screen cells.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "program/program.h"
#include "key_host.h"
#include "platform/cp866.h"
#include "platform/host.h"

namespace k1804::testing {

// The dialog tests' name for the shared fake host.
using FakeHost = KeyHost;

// A fresh program on a fake host, the screen covered with a pattern so that
// restoring is visible.
struct DialogSession {
  FakeHost host;
  Program p{&host};

  DialogSession() {
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenColumns; ++c)
        p.console.screen().at(c, r) = {static_cast<uint8_t>('a' + (r * 3 + c) % 26),
                                       static_cast<uint8_t>(0x10 + (r + c) % 0x60)};
    p.console.MoveCursor(7, 3);
    SetColors(p.console, 15, 2);
  }

  // Runs a dialog; true when it returned by itself, false when it was still
  // waiting for a key after the last one.
  bool Run(std::string_view keys, const std::function<void(Program&)>& dialog) {
    host.SetKeys(keys);
    return Call(dialog);
  }
  // The same with the keys already given to the host.
  bool Call(const std::function<void(Program&)>& dialog) {
    try {
      dialog(p);
      return true;
    } catch (const SessionEnded&) {
      return false;
    }
  }
};

// Characters of a screen row as UTF-8, columns and rows 1-based.
inline std::string ScreenText(const TextScreen& s, int column, int row, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i)
    bytes += static_cast<char>(s.at(column - 1 + i, row - 1).character);
  return Cp866ToUtf8(bytes);
}

inline uint8_t CharAt(const TextScreen& s, int column, int row) {
  return s.at(column - 1, row - 1).character;
}

inline uint8_t AttrAt(const TextScreen& s, int column, int row) {
  return s.at(column - 1, row - 1).attribute;
}

}  // namespace k1804::testing
