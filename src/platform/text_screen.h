#pragma once
// The 80x25 color text screen as cells in memory: a character and an
// attribute each, and the hardware cursor.
#include <array>
#include <cstdint>

namespace k1804 {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

struct TextScreen {
  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells{};
  // Absolute 0-based position of the hardware cursor.
  int cursorColumn = 0;
  int cursorRow = 0;
  // The underline shape (start line 6, end line 7) or hidden (start line 32).
  bool cursorVisible = true;

  Cell& at(int column, int row) { return cells[row][column]; }
  const Cell& at(int column, int row) const { return cells[row][column]; }
};

}  // namespace k1804
