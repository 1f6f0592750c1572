#pragma once
// The text screen as a picture: each cell drawn with the 8x16 font, as VGA
// color numbers, for the window host and the PNG dumps.
#include <array>
#include <vector>
#include <cstdint>

#include "platform/side_panel.h"
#include "platform/text_screen.h"

namespace k1804 {

constexpr int kTextImageWidth = kScreenColumns * 8;  // 640
constexpr int kTextImageHeight = kScreenRows * 16;   // 400

// The text screen as VGA color numbers 0-15, row by row.
struct TextImage {
  std::array<uint8_t, static_cast<size_t>(kTextImageWidth) * kTextImageHeight> pixels{};
  uint8_t at(int x, int y) const { return pixels[y * kTextImageWidth + x]; }
};

struct TextRenderOptions {
  bool drawCursor = true;       // the underline cursor, where the screen shows it
  bool blinkingVisible = true;  // false: characters with the blink bit vanish
};

// Each cell's glyph from FontVGA16 in its foreground color (attribute bits
// 0-3) over its background (bits 4-6; bit 7 is blink). A visible cursor is an
// underline on the two bottom lines of its cell in the cell's foreground.
void RenderTextScreen(const TextScreen& screen, TextImage& image,
                      const TextRenderOptions& options = {});

// The panel beside the screen drawn with the same font: 320x400 color
// indices, row by row.
constexpr int kSideImageWidth = kSidePanelColumns * 8;
std::vector<uint8_t> RenderSidePanel(const SideCells& cells, bool blinkingVisible = true);

// The text screen's picture with the panel's (when given) to its right, each
// colour index mapped to a host's pixel, into out (rows of the width returned).
template <class Pixel, class MapColor>
int ComposeTextPicture(const TextImage& text, const std::vector<uint8_t>* side,
                       std::vector<Pixel>& out, MapColor map) {
  const int width = kTextImageWidth + (side ? kSideImageWidth : 0);
  if (out.size() < static_cast<size_t>(width) * kTextImageHeight)
    out.resize(static_cast<size_t>(width) * kTextImageHeight);
  for (int y = 0; y < kTextImageHeight; ++y) {
    Pixel* row = &out[static_cast<size_t>(y) * width];
    const uint8_t* cells = &text.pixels[static_cast<size_t>(y) * kTextImageWidth];
    for (int x = 0; x < kTextImageWidth; ++x) row[x] = map(cells[x]);
    if (!side) continue;
    const uint8_t* panel = &(*side)[static_cast<size_t>(y) * kSideImageWidth];
    for (int x = 0; x < kSideImageWidth; ++x) row[kTextImageWidth + x] = map(panel[x]);
  }
  return width;
}

}  // namespace k1804
