#pragma once
// A diagram screen as character cells, for terminals that show no pictures.
// It is drawn from the drawing list of the picture, so the two always show
// the same state: every glyph the picture holds, in its color, the blocks
// outlined with box-drawing characters.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/framebuffer.h"

namespace k1804 {

struct TextCell {
  uint8_t character = ' ';  // code page 866
  uint8_t color = 0;        // VGA color 0-15, on black
  bool operator==(const TextCell&) const = default;
};

struct DiagramText {
  int columns = 0, rows = 0;
  std::vector<TextCell> cells;  // row by row

  TextCell& at(int column, int row) { return cells[static_cast<size_t>(row * columns + column)]; }
  const TextCell& at(int column, int row) const {
    return cells[static_cast<size_t>(row * columns + column)];
  }
  bool operator==(const DiagramText&) const = default;
};

// The 640x480 screen's text sits on a grid of 8x8 cells: 80 columns, 60 rows.
constexpr int kDiagramTextColumns = 80;
constexpr int kFullDiagramRows = 60;
// The condensed layout fits a terminal of 80x25.
constexpr int kCondensedDiagramRows = 25;

// The drawing in the pictures' own layout (80x60) when the terminal has at
// least 60 rows, else condensed to 80x25: rows that carry only the vertical
// runs of lines left out, the blocks' outlines folded onto the rows of their
// captions, the title on the first row and the key line on the last.
DiagramText DrawDiagramAsText(const DrawingList& drawing, int terminalRows);

}  // namespace k1804
