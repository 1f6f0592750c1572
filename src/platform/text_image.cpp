/*
 * Turns grids of character cells into flat buffers holding one color number per pixel. Both entry
 * points walk their cells row by row and hand each to the same cell painter, passing the width of
 * the target picture as its stride. The screen's cursor is painted last, over finished cells,
 * because a cell drawn later would cover it.
 */
#include "platform/text_image.h"

#include <algorithm>

#include "platform/fonts.h"

namespace k1804 {
namespace {

constexpr int kCellWidth = 8, kCellHeight = 16;

// One cell into pixels whose rows are `stride` wide.
void DrawCell(uint8_t* pixels, int stride, int column, int row, const Cell& cell, bool showGlyph) {
  // Attribute 0x9E gives foreground 14 and background 1; its top bit is masked off, since it means
  // blink and not a ninth background color.
  const uint8_t foreground = cell.attribute & 0x0F;
  const uint8_t background = (cell.attribute >> 4) & 0x07;
  const uint8_t(&glyph)[kCellHeight] = FontVGA16[cell.character];
  for (int line = 0; line < kCellHeight; ++line) {
    uint8_t* out = &pixels[(row * kCellHeight + line) * stride + column * kCellWidth];
    // The glyph's top bit is its leftmost pixel. With the glyph hidden the cell is still filled
    // with background, so nothing of an earlier picture shows through.
    for (int x = 0; x < kCellWidth; ++x)
      out[x] = showGlyph && (glyph[line] & (0x80 >> x)) ? foreground : background;
  }
}

void DrawCursor(TextImage& image, const TextScreen& screen) {
  const int column = screen.cursorColumn, row = screen.cursorRow;
  // A cursor outside the grid draws nothing; without this the cell lookup would leave the array.
  if (column < 0 || row < 0 || column >= kScreenColumns || row >= kScreenRows) return;
  const uint8_t color = screen.at(column, row).attribute & 0x0F;
  for (int line = kCellHeight - 2; line < kCellHeight; ++line) {
    uint8_t* out =
        &image.pixels[(row * kCellHeight + line) * kTextImageWidth + column * kCellWidth];
    std::fill_n(out, kCellWidth, color);
  }
}

}  // namespace

void RenderTextScreen(const TextScreen& screen, TextImage& image,
                      const TextRenderOptions& options) {
  for (int row = 0; row < kScreenRows; ++row)
    for (int column = 0; column < kScreenColumns; ++column) {
      const Cell& cell = screen.at(column, row);
      const bool blinking = (cell.attribute & 0x80) != 0;
      DrawCell(image.pixels.data(), kTextImageWidth, column, row, cell,
               options.blinkingVisible || !blinking);
    }
  if (options.drawCursor && screen.cursorVisible) DrawCursor(image, screen);
}

std::vector<uint8_t> RenderSidePanel(const SideCells& cells, bool blinkingVisible) {
  std::vector<uint8_t> pixels(static_cast<size_t>(kSideImageWidth) * kScreenRows * kCellHeight);
  for (int row = 0; row < kScreenRows; ++row)
    for (int column = 0; column < kSidePanelColumns; ++column) {
      const Cell& cell = cells[row][column];
      DrawCell(pixels.data(), kSideImageWidth, column, row, cell,
               blinkingVisible || (cell.attribute & 0x80) == 0);
    }
  return pixels;
}

}  // namespace k1804
