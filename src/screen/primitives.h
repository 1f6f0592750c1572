#pragma once
// The system's own screen primitives on top of the console.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/box_glyphs.h"
#include "platform/console.h"

namespace k1804 {

// Color numbers of the text screen.
namespace color {
constexpr uint8_t Black = 0, Blue = 1, Green = 2, Cyan = 3, Red = 4, Magenta = 5, Brown = 6,
                  LightGrey = 7, DarkGrey = 8, LightBlue = 9, LightGreen = 10, LightCyan = 11,
                  LightRed = 12, LightMagenta = 13, Yellow = 14, White = 15;
}

// Top-left, top, top-right, left, right, bottom-left, bottom, bottom-right.
using FrameSet = std::array<uint8_t, 8>;
constexpr FrameSet FrameOf(box::Weight weight) {
  using namespace box;
  return {Joining(Down | Right, weight), Joining(Left | Right, weight),
          Joining(Down | Left, weight),  Joining(Up | Down, weight),
          Joining(Up | Down, weight),    Joining(Up | Right, weight),
          Joining(Left | Right, weight), Joining(Up | Left, weight)};
}
constexpr FrameSet FrameSingle = FrameOf(box::Weight::Single);
constexpr FrameSet FrameDouble = FrameOf(box::Weight::Double);
static_assert(FrameSingle == FrameSet{218, 196, 191, 179, 179, 192, 196, 217});
static_assert(FrameDouble == FrameSet{201, 205, 187, 186, 186, 200, 205, 188});

struct ScreenState {
  uint8_t minColumn = 0, minRow = 0, maxColumn = 79, maxRow = 24;
  uint8_t cursorColumn = 1, cursorRow = 1;
  uint8_t textAttribute = 0x07;
};

// Cells of a rectangle, row by row, character then attribute.
using WindowAreaBuffer = std::vector<uint8_t>;

void SetColors(Console& console, uint8_t foreground, uint8_t background);
void ShowCursor(Console& console);
void HideCursor(Console& console);
void WriteAt(Console& console, int column, int row, std::string_view text, uint8_t attribute);
void FillAt(Console& console, int column, int row, int count, uint8_t character, uint8_t attribute);
// colors: high byte for the top and left parts, low byte for bottom and right.
void DrawFrame(Console& console, int x1, int y1, int x2, int y2, const FrameSet& frame,
               uint16_t colors);
ScreenState SaveScreenState(const Console& console);
void RestoreScreenState(Console& console, const ScreenState& state);
void SaveWindowArea(const Console& console, WindowAreaBuffer& buffer);
void RestoreWindowArea(Console& console, const WindowAreaBuffer& buffer);

}  // namespace k1804

namespace k1804 {

// While a key is waiting, read it and discard it.
inline void FlushKeyboard(Console& console) {
  while (console.KeyPressed()) console.ReadKey();
}

// Reads keys until one of the wanted bytes comes, swallowing the others; list
// 0 to let extended keys through (their scan code is then read apart).
inline uint8_t ReadKeyAmong(Console& console, std::initializer_list<uint8_t> wanted) {
  for (;;) {
    const uint8_t b = console.ReadKey();
    for (const uint8_t w : wanted)
      if (b == w) return b;
  }
}

}  // namespace k1804
