/*
 * Builds a colored terminal line from the screen's last row, trimming it first and then adding a
 * color sequence only where the attribute changes.
 */
#include "hosts/common/notice_line.h"

#include <array>

#include "platform/cp866.h"

namespace k1804 {
namespace {

bool IsTrailingBlank(const Cell& cell) {
  return (cell.character == ' ' || cell.character == 0 || cell.character == 255) &&
         cell.attribute == 0x07;
}

}  // namespace

int DosToAnsi(int dosColor) {
  // The table swaps bits 0 and 2, and bit 3 is carried over: 9 gives 4 + 8 = 12.
  constexpr std::array<int, 8> order = {0, 4, 2, 6, 1, 5, 3, 7};
  return order[dosColor & 7] + (dosColor & 8);
}

std::string AnsiColors(uint8_t attribute) {
  const int foreground = DosToAnsi(attribute & 0x0F), background = DosToAnsi((attribute >> 4) & 7);
  // Attribute 0x1E has foreground 14, which becomes 11 and code 93, and background 1, which
  // becomes 4 and code 44.
  const int fg = foreground >= 8 ? 90 + foreground - 8 : 30 + foreground;
  return "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(40 + background) + "m";
}

std::string NoticeLine(const TextScreen& screen,
                       const std::function<std::string(uint8_t attribute)>& colors) {
  const int row = kScreenRows - 1;
  int length = kScreenColumns;
  while (length > 0 && IsTrailingBlank(screen.at(length - 1, row))) --length;
  if (length == 0) return "";
  std::string line;
  // No attribute equals -1, so the first cell gets its colors too.
  int attribute = -1;
  for (int column = 0; column < length; ++column) {
    const Cell& cell = screen.at(column, row);
    if (cell.attribute != attribute) {
      attribute = cell.attribute;
      line += colors(cell.attribute);
    }
    AppendUtf8(line, Cp866ToUnicode(cell.character));
  }
  return line + "\x1b[0m\n";
}

}  // namespace k1804
