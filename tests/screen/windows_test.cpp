// Screen primitives and pop-up windows on the in-memory screen.
#include <gtest/gtest.h>

#include "platform/cp866.h"
#include "screen/windows.h"

namespace k1804 {
namespace {

void FillScreenWithPattern(Console& console) {
  // Letter and attribute both change from cell to cell, so an image put back at a wrong offset
  // does not match. One row down, the letter moves by 1 and the attribute by 7; 26 columns along,
  // the letter repeats but the attribute does not.
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenColumns; ++c)
      console.screen().at(c, r) = {static_cast<uint8_t>('A' + (r + c) % 26),
                                   static_cast<uint8_t>((r * 7 + c) & 0x7F)};
}

TEST(WriteAt, ClipsToTheWindowAndNeverMovesTheCursor) {
  Console console;
  // Columns 21 to 60 are indexes 20 to 59 on the screen, which counts from 0. WriteAt and FillAt
  // count from 1 inside this window, so its column 1 is index 20 and column 41 is already outside.
  console.SetTextWindow(21, 1, 60, 25);
  console.MoveCursor(3, 4);
  // Differs from the attributes passed to the calls below, so the last check would notice a call
  // that left its own attribute set.
  console.SetTextAttribute(0x1F);
  WriteAt(console, 1, 1, "abc", 0x4E);
  EXPECT_EQ(console.screen().at(20, 0), (Cell{'a', 0x4E}));
  WriteAt(console, 41, 1, "x", 0x4E);
  WriteAt(console, 0, 1, "x", 0x4E);
  WriteAt(console, 1, 0, "x", 0x4E);
  EXPECT_EQ(console.screen().at(60, 0).character, ' ');
  EXPECT_EQ(console.screen().at(19, 0).character, ' ');
  // Columns 38, 39 and 40 take 1, 2 and 3; the rest is dropped.
  WriteAt(console, 38, 2, "123456", 0x4E);  // only up to the edge
  EXPECT_EQ(console.screen().at(59, 1).character, '3');
  EXPECT_EQ(console.screen().at(60, 1).character, ' ');
  EXPECT_EQ(console.screen().at(20, 2).character, ' ') << "nothing wraps";
  FillAt(console, 40, 25, 5, '#', 0x70);  // bottom-right cell: no scroll
  EXPECT_EQ(console.screen().at(59, 24).character, '#');
  FillAt(console, 1, 3, 0, '#', 0x70);
  EXPECT_EQ(console.screen().at(20, 2).character, ' ');
  EXPECT_EQ(console.CursorColumn(), 3);
  EXPECT_EQ(console.CursorRow(), 4);
  EXPECT_EQ(console.TextAttribute(), 0x1F);
}

TEST(SetColors, KeepsThreeBackgroundBits) {
  Console console;
  // Foreground, background, expected attribute. Background 10 loses its top bit and becomes 2,
  // giving 0x2E. Foreground 20 is 16 + 4: the 16 moves to bit 7, so with background 1 the result
  // is 0x94.
  const std::array<std::array<uint8_t, 3>, 3> cases = {
      {{14, 10, 0x2E}, {15, 7, 0x7F}, {20, 1, 0x94}}};
  for (const auto& [fg, bg, attr] : cases) {
    SetColors(console, fg, bg);
    EXPECT_EQ(console.TextAttribute(), attr);
  }
}

TEST(DrawFrame, LightTopLeftDarkBottomRight) {
  Console console;
  SetColors(console, 15, 2);
  // The high byte 0x0F colors the light edges and the low byte 0x00 the dark ones. The background
  // 2 comes from SetColors, hence 0x2F and 0x20. The top-right and bottom-left corners belong to
  // the dark and the light side respectively.
  DrawFrame(console, 2, 2, 6, 4, FrameSingle, 0x0F00);
  EXPECT_EQ(console.screen().at(1, 1), (Cell{218, 0x2F}));
  EXPECT_EQ(console.screen().at(3, 1), (Cell{196, 0x2F}));
  EXPECT_EQ(console.screen().at(5, 1), (Cell{191, 0x20}));
  EXPECT_EQ(console.screen().at(1, 2), (Cell{179, 0x2F}));
  EXPECT_EQ(console.screen().at(5, 2), (Cell{179, 0x20}));
  EXPECT_EQ(console.screen().at(1, 3), (Cell{192, 0x2F}));
  EXPECT_EQ(console.screen().at(3, 3), (Cell{196, 0x20}));
  EXPECT_EQ(console.screen().at(5, 3), (Cell{217, 0x20}));
  // y2 = y1 + 1: top and bottom rows only; x2 = x1 + 1: no middle cells.
  DrawFrame(console, 10, 10, 11, 11, FrameSingle, 0x0F00);
  EXPECT_EQ(console.screen().at(9, 9).character, 218);
  EXPECT_EQ(console.screen().at(10, 9).character, 191);
  EXPECT_EQ(console.screen().at(9, 10).character, 192);
  EXPECT_EQ(console.screen().at(10, 10).character, 217);
}

TEST(WindowArea, SaveAndRestoreAreExact) {
  Console console;
  FillScreenWithPattern(console);
  const TextScreen before = console.screen();
  WindowAreaBuffer buffer;
  SaveWindowArea(console, buffer);
  // 80 columns by 25 rows, two bytes a cell: character and attribute.
  EXPECT_EQ(buffer.size(), 4000u);
  console.SetTextAttribute(0x47);
  // Overwrites the pattern, so that only the restore can make the cells equal again.
  console.ClearTextWindow();
  RestoreWindowArea(console, buffer);
  EXPECT_EQ(console.screen().cells, before.cells);
  console.SetTextWindow(5, 5, 9, 7);
  console.MoveCursor(2, 3);
  // The state holds window, cursor and attribute, the last still 0x47 from above. The cursor
  // position is relative to the window, so it is meaningful only together with it.
  const ScreenState state = SaveScreenState(console);
  console.SetTextWindow(1, 1, 80, 25);
  console.SetTextAttribute(0x11);
  RestoreScreenState(console, state);
  EXPECT_EQ(console.window().minColumn, 4);
  EXPECT_EQ(console.CursorColumn(), 2);
  EXPECT_EQ(console.CursorRow(), 3);
  EXPECT_EQ(console.TextAttribute(), 0x47);
}

std::string TopEdge(const Console& c, int row, int from, int to) {
  std::string s;
  // One raw byte for each cell, without conversion to UTF-8, so an index in the result is a column
  // offset from the first cell read.
  for (int x = from; x <= to; ++x) s += static_cast<char>(c.screen().at(x - 1, row - 1).character);
  return s;
}

TEST(PopupWindow, TitleIsCutAndCentred) {
  struct Case {
    int width;
    size_t titleLength;
    int firstColumn;  // relative to the window's left edge, 1-based
    size_t shown;
  };
  // The title is cut to the width less the two corners, and to 63 characters at most. It starts at
  // (width - shown) / 2 + 1: for 68 and 11 this is 28 + 1 = 29, for 80 and 63 it is 8 + 1 = 9.
  for (const Case& c : {Case{30, 40, 2, 28}, Case{68, 11, 29, 11}, Case{80, 70, 9, 63}}) {
    Console console;
    WindowSlots slots;
    const std::string title(c.titleLength, 'T');
    OpenWindow(console, 1, 5, c.width, 10, title, 0x0E, 0x0F, 2, slots[0]);
    const std::string top = TopEdge(console, 5, 1, c.width);
    EXPECT_EQ(top.find('T'), static_cast<size_t>(c.firstColumn - 1)) << c.width;
    EXPECT_EQ(std::count(top.begin(), top.end(), 'T'), static_cast<long>(c.shown));
    EXPECT_EQ(console.screen().at(c.firstColumn - 1, 4).attribute, 0x0E);
  }
}

TEST(PopupWindow, EmptyTitleLeavesTheTopEdgeUnbroken) {
  Console console;
  WindowSlots slots;
  OpenWindow(console, 23, 9, 44, 16, "", 0x0E, 0x0F, 1, slots[1]);
  EXPECT_EQ(TopEdge(console, 9, 24, 43), std::string(20, static_cast<char>(196)));
}

TEST(PopupWindow, InsideIsTheCurrentWindowAndCloseRestoresEverything) {
  Console console;
  FillScreenWithPattern(console);
  console.SetTextAttribute(0x2E);
  console.MoveCursor(7, 3);
  const TextScreen before = console.screen();
  WindowSlots slots;
  OpenWindow(console, 23, 9, 44, 16, " T ", 0x0E, 0x0F, 1, slots[1]);
  // The frame takes one cell on each side of 23..44 by 9..16, which leaves columns 24 to 43 and
  // rows 10 to 15.
  EXPECT_EQ(console.window().minColumn, 23);  // screen column 24, 1-based
  EXPECT_EQ(console.window().minRow, 9);
  EXPECT_EQ(console.window().Width(), 20);
  EXPECT_EQ(console.window().Height(), 6);
  EXPECT_EQ(console.screen().at(23, 9), (Cell{' ', 0x2E})) << "inside in the caller's colors";
  EXPECT_EQ(console.screen().at(22, 8), (Cell{218, 0x0F}));
  console.SetTextAttribute(0x5E);
  console.WriteText("hello");
  CloseWindow(console, slots[1]);
  EXPECT_EQ(console.screen().cells, before.cells);
  EXPECT_EQ(console.window().minColumn, 0);
  EXPECT_EQ(console.window().maxColumn, 79);
  EXPECT_EQ(console.CursorColumn(), 7);
  EXPECT_EQ(console.CursorRow(), 3);
  EXPECT_EQ(console.TextAttribute(), 0x2E);
  EXPECT_FALSE(slots[1].IsOpen);
  // Closing also empties the saved image, not just the open flag.
  EXPECT_TRUE(slots[1].Background.empty());
}

TEST(PopupWindow, HideWithoutRestoreThenShowAndNesting) {
  Console console;
  FillScreenWithPattern(console);
  const TextScreen before = console.screen();
  WindowSlots slots;
  OpenWindow(console, 10, 10, 58, 14, " A ", 0x0E, 0x0F, 1, slots[1]);
  console.WriteText("typed");
  const TextScreen withWindow = console.screen();
  HideWindow(console, slots[1], false);
  EXPECT_EQ(console.screen().cells, withWindow.cells) << "hide without restore changes nothing";
  EXPECT_EQ(console.window().Width(), 80);
  // The image saved under this window includes the picture of the first one, which is still on the
  // screen. Each window needs its own slot, or the first background would be lost.
  OpenWindow(console, 12, 13, 56, 17, " B ", 0x0E, 0x0F, 1, slots[2]);
  CloseWindow(console, slots[2]);
  EXPECT_EQ(console.screen().cells, withWindow.cells) << "the nested window put the image back";
  ShowWindow(console, slots[1]);
  EXPECT_EQ(console.window().minColumn, 10);
  // The cursor is back after the five letters of "typed", where it stood when the window was
  // hidden.
  EXPECT_EQ(console.CursorColumn(), 6);
  EXPECT_EQ(console.CursorRow(), 1);
  HideWindow(console, slots[1], true);
  EXPECT_EQ(console.screen().cells, before.cells);
  // The background is already back, and closing a hidden window must leave it so.
  CloseWindow(console, slots[1]);
  EXPECT_EQ(console.screen().cells, before.cells);
}

TEST(PopupWindow, FrameStyleZeroUsesTheWholeRectangle) {
  Console console;
  FillScreenWithPattern(console);
  const TextScreen before = console.screen();
  WindowSlots slots;
  OpenWindow(console, 5, 5, 9, 7, "ignored", 0x0E, 0x0F, 0, slots[0]);
  // Without a frame nothing is taken off the sides: columns 5 to 9 are all inside, so the width is
  // 5.
  EXPECT_EQ(console.window().minColumn, 4);
  EXPECT_EQ(console.window().Width(), 5);
  EXPECT_EQ(console.screen().at(4, 4).character, ' ');
  HideWindow(console, slots[0], true);
  // The hide put the pattern back, with 'I' in this cell (4 + 4 = 8 letters after 'A'). A blank
  // therefore proves that the window's own image returned.
  ShowWindow(console, slots[0]);
  EXPECT_EQ(console.screen().at(4, 4).character, ' ');
  CloseWindow(console, slots[0]);
  EXPECT_EQ(console.screen().cells, before.cells);
}

}  // namespace
}  // namespace k1804
