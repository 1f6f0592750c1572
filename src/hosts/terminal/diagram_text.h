#pragma once
// A diagram screen as character cells, for terminals that show no pictures.
// Its blocks, lines and labels are laid out for the text grid
// (diagram_text_layout.h); its values, the colors of its arrowheads (the used
// paths in red) and the run status are taken from the picture's drawing
// list, so the two always show the same state.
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

  TextCell& at(int column, int row) {
    return cells[static_cast<size_t>(row) * static_cast<size_t>(columns) +
                 static_cast<size_t>(column)];
  }
  const TextCell& at(int column, int row) const {
    return cells[static_cast<size_t>(row) * static_cast<size_t>(columns) +
                 static_cast<size_t>(column)];
  }
  bool operator==(const DiagramText&) const = default;
};

// The 640x480 screen's text sits on a grid of 8x8 cells: 80 columns, 60 rows.
constexpr int kDiagramTextColumns = 80;
constexpr int kFullDiagramRows = 60;
// The condensed layout fits a terminal of 80x25.
constexpr int kCondensedDiagramRows = 25;

// The diagram in the pictures' own layout (80x60) when the terminal has at
// least 60 rows, else condensed to 80x25; the title on the first row and the
// key line on the last. A drawing of neither diagram comes as its glyphs in
// the cells they fall in.
DiagramText DrawDiagramAsText(const DrawingList& drawing, int terminalRows);

}  // namespace k1804
