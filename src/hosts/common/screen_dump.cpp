/*
 * Writes a text screen, its sounds and its mode as plain UTF-8 lines that can be compared as text;
 * BeepRecord makes the sound entries that ScreenDump appends.
 */
#include "hosts/common/screen_dump.h"

#include "platform/cp866.h"

namespace k1804 {

std::string BeepRecord(int hz, int ms) {
  std::string sound(1, ' ');  // built piece by piece: GCC 12 at -O3 warns on " " + …
  sound += std::to_string(hz);
  sound += '/';
  sound += std::to_string(ms);
  return sound;
}

std::string ScreenDump(const TextScreen& screen, const std::vector<std::string>& sounds,
                       bool graphicsMode) {
  std::string out;
  for (const auto& row : screen.cells) {
    for (const Cell& cell : row) AppendUtf8(out, Cp866ToUnicode(cell.character));
    out += '\n';
  }
  out += '\n';
  static const char hex[] = "0123456789ABCDEF";
  for (const auto& row : screen.cells) {
    for (const Cell& cell : row) {
      // High half first, two digits to a cell: 0x1F gives "1F".
      out += hex[cell.attribute >> 4];
      out += hex[cell.attribute & 15];
    }
    out += '\n';
  }
  // Counted from 1 here, from 0 in the screen: column 0, row 24 prints as "cursor 1 25".
  out += "cursor " + std::to_string(screen.cursorColumn + 1) + " " +
         std::to_string(screen.cursorRow + 1) + (screen.cursorVisible ? " on" : " off") + "\n";
  out += "beeps";
  for (const std::string& s : sounds) out += s;
  out += "\n";
  out += graphicsMode ? "mode graphics\n" : "mode text\n";
  return out;
}

}  // namespace k1804
