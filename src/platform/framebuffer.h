#pragma once
// The 640x480 16-color graphics screen as pixels in memory, together with
// the list of what was drawn on it, from which a terminal without pictures
// draws the same screen as text.
#include <array>
#include <cstdint>
#include <vector>

namespace k1804 {

constexpr int kGraphicsWidth = 640;
constexpr int kGraphicsHeight = 480;

// One glyph of the 8x8 font, its top-left corner at (x, y) on the screen.
struct DrawnGlyph {
  int16_t x = 0, y = 0;
  uint8_t character = 0;  // code page 866
  uint8_t color = 0;
  bool operator==(const DrawnGlyph&) const = default;
};

// A one-pixel outline through the four corners, in screen coordinates.
struct DrawnRectangle {
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  uint8_t color = 0;
  bool operator==(const DrawnRectangle&) const = default;
};

// What stands on the screen, in drawing order. A glyph drawn where another
// one stands replaces it (every glyph that is redrawn in place covers the old
// one: a value over its erasing blocks, a red arrowhead over a cyan one), and
// a glyph drawn in black erases; so the list stays as long as the screen's
// contents, however often values and paths are redrawn.
struct DrawingList {
  std::vector<DrawnRectangle> rectangles;
  std::vector<DrawnGlyph> glyphs;

  void Clear() {
    rectangles.clear();
    glyphs.clear();
  }
  void AddGlyph(const DrawnGlyph& glyph);
  void AddRectangle(const DrawnRectangle& rectangle) { rectangles.push_back(rectangle); }
  // Bar: removes every glyph that lies wholly inside.
  void EraseGlyphsWithin(int x1, int y1, int x2, int y2);
  bool operator==(const DrawingList&) const = default;
};

class Framebuffer {
 public:
  // Color numbers 0-15 of the VGA palette, row by row.
  std::array<uint8_t, static_cast<std::size_t>(kGraphicsWidth) * kGraphicsHeight> pixels{};
  DrawingList drawing;

  uint8_t at(int x, int y) const { return pixels[y * kGraphicsWidth + x]; }
  void set(int x, int y, uint8_t color) { pixels[y * kGraphicsWidth + x] = color; }
};

// The VGA palette as 0xRRGGBB.
constexpr std::array<uint32_t, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace k1804
