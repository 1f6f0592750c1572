// The console: text window, output with wrap and scroll, control characters, keys.
#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/cp866.h"

namespace k1804 {
namespace {

// Writes into a Console and reads the outcome back from its cells, cursor and attribute. Two ways
// of counting meet here: SetTextWindow, MoveCursor and the cursor getters count from 1, the cursor
// relative to the window, while screen().at() and RowText count from 0 over the whole screen.
// RowText returns the raw bytes of the cells. The last test takes code page 866 to Unicode and
// back.
std::string RowText(const Console& c, int row, int from, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += static_cast<char>(c.screen().at(from + i, row).character);
  return s;
}

TEST(Console, WrapsPastTheRightEdgeAndScrollsBelowTheBottom) {
  Console console;
  console.SetTextWindow(1, 1, 10, 2);
  console.SetTextAttribute(0x1E);
  console.WriteText("0123456789AB");
  EXPECT_EQ(RowText(console, 0, 0, 10), "0123456789");
  EXPECT_EQ(RowText(console, 1, 0, 2), "AB");
  EXPECT_EQ(console.CursorColumn(), 3);
  EXPECT_EQ(console.CursorRow(), 2);
  // Eight characters fill columns 3 to 10 of the bottom row. The wrap comes with the last one, not
  // with the next character, so the window has already scrolled.
  console.WriteText("CDEFGHIJ");  // fills the bottom row, the cursor wraps: scroll
  EXPECT_EQ(RowText(console, 0, 0, 10), "ABCDEFGHIJ");
  EXPECT_EQ(RowText(console, 1, 0, 10), "          ");
  // The row scrolled in is blank but takes the current attribute.
  EXPECT_EQ(console.screen().at(5, 1).attribute, 0x1E);
  EXPECT_EQ(console.CursorRow(), 2);
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(console.screen().at(10, 0).character, ' ') << "outside the window untouched";
}

TEST(Console, ControlCharacters) {
  struct BellCounter : Host {
    int bells = 0;
    void ShowText(const TextScreen&) override {}
    bool EnterGraphics() override { return true; }
    void ShowGraphics(const Framebuffer&) override {}
    void LeaveGraphics() override {}
    void WaitForKeys(std::chrono::milliseconds, KeyQueue&) override {}
    void Beep(int, int) override {}
    void Bell() override { ++bells; }
  } host;
  Console console(&host);
  // Backspace only moves the cursor, so X overwrites the c.
  console.WriteText("abc\x08X");
  EXPECT_EQ(RowText(console, 0, 0, 3), "abX");
  console.WriteText("\r");
  EXPECT_EQ(console.CursorColumn(), 1);
  console.WriteText("\x08\n\x07");
  EXPECT_EQ(console.CursorColumn(), 1) << "backspace stops at column 1";
  EXPECT_EQ(console.CursorRow(), 2);
  EXPECT_EQ(host.bells, 1);
  EXPECT_EQ(console.screen().at(0, 1).character, ' ') << "bell takes no cell";
}

TEST(Console, SetTextWindowIgnoresInvalidRectangles) {
  Console console;
  console.SetTextWindow(21, 5, 60, 10);
  // In turn: left column 0, left beyond right, column 81 of 80, row 26 of 25. After each the first
  // window must still stand, its 21 and 10 held as 20 and 9.
  for (auto [x1, y1, x2, y2] : {std::array{0, 1, 10, 10}, std::array{5, 5, 4, 10},
                                std::array{1, 1, 81, 25}, std::array{1, 1, 80, 26}}) {
    console.SetTextWindow(x1, y1, x2, y2);
    EXPECT_EQ(console.window().minColumn, 20);
    EXPECT_EQ(console.window().maxRow, 9);
  }
  // Columns 21 to 60 make a window 40 wide, so 41 is the first column outside it.
  console.MoveCursor(41, 1);
  EXPECT_EQ(console.CursorColumn(), 1) << "outside the window: the cursor stays";
}

TEST(Console, InsertAndDeleteLineWithinTheWindow) {
  Console console;
  console.SetTextWindow(3, 2, 6, 4);
  console.WriteText("aaaabbbbcccc");  // three rows, then the cursor wraps and scrolls
  console.ClearTextWindow();
  // Eight characters fill two of the three rows; the third stays blank, so InsertLine can push it
  // out without losing text.
  console.WriteText("aaaabbbb");
  console.MoveCursor(1, 1);
  console.InsertLine();
  EXPECT_EQ(RowText(console, 1, 2, 4), "    ");
  EXPECT_EQ(RowText(console, 2, 2, 4), "aaaa");
  EXPECT_EQ(RowText(console, 3, 2, 4), "bbbb");
  console.DeleteLine();
  EXPECT_EQ(RowText(console, 1, 2, 4), "aaaa");
  EXPECT_EQ(RowText(console, 3, 2, 4), "    ");
}

TEST(Console, TextColorAndBackground) {
  Console console;
  console.SetTextAttribute(0x00);
  // 20 is 0x14: the low four bits give color 4 and the next bit becomes the blink bit 0x80, hence
  // 0x84. Color 7 then clears the blink.
  console.SetTextColor(20);
  EXPECT_EQ(console.TextAttribute(), 0x84);
  console.SetTextColor(7);
  EXPECT_EQ(console.TextAttribute(), 0x07);
  // Only the low three bits of 10 count: 2, shifted to 0x20, joins the foreground 7.
  console.SetTextBackground(10);
  EXPECT_EQ(console.TextAttribute(), 0x27);
}

TEST(Console, NumbersAndCharactersInFields) {
  Console console;
  // Fields are filled from the left: "  7", then "12" because width 0 pads nothing, then " x".
  console.WriteNumber(7, 3);
  console.WriteNumber(12, 0);
  console.WriteChar('x', 2);
  EXPECT_EQ(RowText(console, 0, 0, 8), "  712 x ");
}

TEST(Cp866, RoundTripsTheWholeCodePage) {
  for (int b = 1; b < 255; ++b) {
    const char32_t u = Cp866ToUnicode(static_cast<uint8_t>(b));
    if (b < 32 || b == 127) continue;  // control glyphs map back to the control byte
    EXPECT_EQ(UnicodeToCp866(u), b) << b;
  }
  // Two Unicode arrowheads share the byte 0x10, so the way back can give only the first of them.
  EXPECT_EQ(Cp866("Ёё►▶"), std::string("\xF0\xF1\x10\x10"));
  EXPECT_EQ(Cp866ToUtf8(std::string("\x10\x11\x18\x19\x1E\x1F\x07", 7)), "►◄↑↓▲▼•");
  // A character outside the code page becomes one question mark, not one for each of its UTF-8
  // bytes.
  EXPECT_EQ(Cp866("日"), "?");
}

}  // namespace
}  // namespace k1804
