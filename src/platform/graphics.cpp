/*
 * Draws lines, bars, outlines and 8x8 text into the color-number pixels and keeps the drawing list
 * beside them in step. Line, Bar and OutTextXY write through PutPixel, which moves
 * viewport-relative coordinates onto the screen and clips them. The color, viewport and
 * justification are state that later calls read, so they must be set before drawing. Outlines and
 * glyphs also enter the list, while a bare Line changes pixels only.
 */
#include "platform/graphics.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>

#include "platform/fonts.h"

namespace k1804 {
namespace {

constexpr int kGlyphSize = 8;

int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

bool DrawsNothing(uint8_t character) {
  return character == ' ' || character == 0 || character == 255;
}

}  // namespace

void DrawingList::AddGlyph(const DrawnGlyph& glyph) {
  if (DrawsNothing(glyph.character)) return;  // only set pixels are drawn
  // The old glyph goes before the color test, so a black one erases without being stored. Only an
  // exact position matches: a glyph at (8, 0) leaves one at (9, 0) alone.
  std::erase_if(glyphs, [&](const DrawnGlyph& g) { return g.x == glyph.x && g.y == glyph.y; });
  if (glyph.color != 0) glyphs.push_back(glyph);
}

void DrawingList::EraseGlyphsWithin(int x1, int y1, int x2, int y2) {
  std::erase_if(glyphs, [&](const DrawnGlyph& g) {
    // A glyph at x = 8 covers columns 8 to 15, so a bar ending at 15 can remove it and one ending
    // at 14 keeps it.
    return g.x >= x1 && g.y >= y1 && g.x + 7 <= x2 && g.y + 7 <= y2;
  });
}

void Graphics::ClearDevice() {
  frame_.pixels.fill(0);
  frame_.drawing.Clear();
}

void Graphics::Release() {
  // A fresh list gives up the vectors' storage, which Clear would keep.
  frame_.drawing = DrawingList{};
#if defined(__linux__)
  // The whole pages inside the pixels go back to the system and read as
  // zeros when touched again, which is what clearing them writes.
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<uintptr_t>(frame_.pixels.data());
  const uintptr_t end = begin + frame_.pixels.size();
  // Rounded inward, because the pages at both ends may also hold other data. With 4096-byte pages
  // and pixels from 5000 to 312200, first is 8192 and last 311296; the edges outside them are
  // zeroed by hand.
  const uintptr_t first = (begin + page - 1) / page * page, last = end / page * page;
  if (last > first && madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) == 0) {
    std::fill(frame_.pixels.begin(), frame_.pixels.begin() + (first - begin), 0);
    std::fill(frame_.pixels.begin() + (last - begin), frame_.pixels.end(), 0);
    return;
  }
#endif
  frame_.pixels.fill(0);
}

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
// A glyph goes into the drawing list when its cell lies inside the clipping
// rectangle; one cut by the edge shows only in the pixels.
void Graphics::RecordGlyph(int left, int top, uint8_t character) {
  // left and top are still relative to the viewport, so a negative value is already outside it.
  // With a viewport from x = 100 to 199, left = 92 ends exactly at 199 and is recorded, 93 is not.
  const int sx = viewport_.x1 + left, sy = viewport_.y1 + top;
  if (viewport_.clip && (left < 0 || top < 0 || sx + kGlyphSize - 1 > viewport_.x2 ||
                         sy + kGlyphSize - 1 > viewport_.y2))
    return;
  if (sx < 0 || sy < 0 || sx + kGlyphSize > kGraphicsWidth || sy + kGlyphSize > kGraphicsHeight)
    return;
  frame_.drawing.AddGlyph({static_cast<int16_t>(sx), static_cast<int16_t>(sy), character, color_});
}

void Graphics::PutPixel(int x, int y, uint8_t color) {
  const int sx = viewport_.x1 + x, sy = viewport_.y1 + y;
  if (viewport_.clip && (sx > viewport_.x2 || sy > viewport_.y2 || x < 0 || y < 0)) return;
  // Checked even with clipping off: set does no bounds check, and x = 640 would land in the next
  // row.
  if (sx < 0 || sy < 0 || sx > GetMaxX() || sy > GetMaxY()) return;
  frame_.set(sx, sy, color & 15);
}

void Graphics::Bar(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) PutPixel(x, y, 0);
  frame_.drawing.EraseGlyphsWithin(viewport_.x1 + x1, viewport_.y1 + y1, viewport_.x1 + x2,
                                   viewport_.y1 + y2);
}

void Graphics::Rectangle(int x1, int y1, int x2, int y2) {
  const auto at = [](int v) { return static_cast<int16_t>(v); };
  frame_.drawing.AddRectangle(
      {at(viewport_.x1 + std::min(x1, x2)), at(viewport_.y1 + std::min(y1, y2)),
       at(viewport_.x1 + std::max(x1, x2)), at(viewport_.y1 + std::max(y1, y2)), color_});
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
    PutPixel(x1, y1, color_);
    if (x1 == x2 && y1 == y2) return;
    // Taken once, so both tests see the same error and one step can move diagonally. From (0, 0)
    // to (3, 1) the error starts at 2 and the pixels are (0, 0), (1, 0), (2, 1), (3, 1).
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
    RecordGlyph(left, top, static_cast<uint8_t>(c));
    const uint8_t(&glyph)[kGlyphSize] = FontVGA8[static_cast<uint8_t>(c)];
    for (int row = 0; row < kGlyphSize; ++row)
      for (int column = 0; column < kGlyphSize; ++column)
        if (glyph[row] & (0x80 >> column)) PutPixel(left + column, top + row, color_);
    left += kGlyphSize;
  }
}

}  // namespace k1804
