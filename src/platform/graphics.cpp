#include "platform/graphics.h"

#include <algorithm>
#include <cstdlib>

#include "platform/fonts.h"

namespace k1804 {
namespace {

constexpr int kGlyphSize = 8;

int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

void Graphics::ClearDevice() { frame_.pixels.fill(0); }

void Graphics::SetViewPort(int x1, int y1, int x2, int y2, bool clip) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  viewport_.x1 = Clamp(x1, 0, GetMaxX());
  viewport_.y1 = Clamp(y1, 0, GetMaxY());
  viewport_.x2 = Clamp(x2, 0, GetMaxX());
  viewport_.y2 = Clamp(y2, 0, GetMaxY());
  viewport_.clip = clip;
}

// Coordinates relative to the viewport; nothing lands outside it when clipping
// is on, nor outside the screen ever.
void Graphics::PutPixel(int x, int y, uint8_t colour) {
  const int sx = viewport_.x1 + x, sy = viewport_.y1 + y;
  if (viewport_.clip && (sx > viewport_.x2 || sy > viewport_.y2 || x < 0 || y < 0)) return;
  if (sx < 0 || sy < 0 || sx > GetMaxX() || sy > GetMaxY()) return;
  frame_.set(sx, sy, colour & 15);
}

void Graphics::Bar(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) PutPixel(x, y, 0);
}

void Graphics::Rectangle(int x1, int y1, int x2, int y2) {
  Line(x1, y1, x2, y1);
  Line(x2, y1, x2, y2);
  Line(x2, y2, x1, y2);
  Line(x1, y2, x1, y1);
}

void Graphics::Line(int x1, int y1, int x2, int y2) {
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int stepX = x1 < x2 ? 1 : -1, stepY = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    PutPixel(x1, y1, colour_);
    if (x1 == x2 && y1 == y2) return;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x1 += stepX;
    }
    if (twice <= dx) {
      error += dx;
      y1 += stepY;
    }
  }
}

void Graphics::OutTextXY(int x, int y, std::string_view text) {
  const int width = TextWidth(text);
  int left = x;
  if (justifyH_ == HorizontalJustify::Centre) left = x - width / 2;
  if (justifyH_ == HorizontalJustify::Right) left = x - width;
  int top = y;
  if (justifyV_ == VerticalJustify::Centre) top = y - kGlyphSize / 2;
  if (justifyV_ == VerticalJustify::Bottom) top = y - kGlyphSize;
  for (char c : text) {
    const uint8_t(&glyph)[kGlyphSize] = FontVGA8[static_cast<uint8_t>(c)];
    for (int row = 0; row < kGlyphSize; ++row)
      for (int column = 0; column < kGlyphSize; ++column)
        if (glyph[row] & (0x80 >> column)) PutPixel(left + column, top + row, colour_);
    left += kGlyphSize;
  }
}

}  // namespace k1804
