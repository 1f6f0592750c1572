// The registers window and the external-address dialog.
#include <gtest/gtest.h>

#include "dialogs/external_address.h"
#include "dialogs/menu.h"
#include "dialogs/registers.h"
#include "dialogs_fake_host.h"

namespace k1804 {
namespace {

using testing::AttrAt;
using testing::CharAt;
using testing::DialogSession;
using testing::ScreenText;

// --- registers window: screen columns 15 to 53, rows 10 to 19 ---

std::string RegisterRow(const TextScreen& s, int insideRow) {
  // Inside row 1 is screen row 11, just below the frame's top line in row 10. The 37 columns from
  // 16 to 52 lie between the frame columns 15 and 53.
  return ScreenText(s, 16, 10 + insideRow, 37);
}

TEST(Registers, LayoutAndValues) {
  DialogSession s;
  // A register holds its own number here, so a value printed beside the wrong label fails the row
  // comparison below.
  for (int i = 0; i < 16; ++i) s.p.machine.RegisterFile[i] = static_cast<uint8_t>(i);
  s.p.machine.Q = 7;
  ASSERT_TRUE(s.Run("x", ShowRegisters));
  // The window is already closed when Run returns, so the checks read the last screen the host
  // showed during the wait for a key.
  const TextScreen& shown = s.host.lastShown();
  // at() counts from 0 while ScreenText and AttrAt count from 1: cell (14, 9) is the frame corner
  // in column 15, row 10.
  EXPECT_EQ(shown.at(14, 9), (Cell{218, 0x0F}));
  EXPECT_EQ(shown.at(52, 18), (Cell{217, 0x0F}));
  EXPECT_EQ(ScreenText(shown, 29, 10, 10), " РЕГИСТРЫ ");
  EXPECT_EQ(AttrAt(shown, 29, 10), 0x0E);
  const std::string rows[] = {
      "",
      "  Rg0=  0     Rg6 =  6     Rg12= 12",
      "  Rg1=  1     Rg7 =  7     Rg13= 13",
      "  Rg2=  2     Rg8 =  8     Rg14= 14",
      "  Rg3=  3     Rg9 =  9     Rg15= 15",
      "  Rg4=  4     Rg10= 10     RgQ =  7",
      "  Rg5=  5     Rg11= 11",
      "",
  };
  for (int row = 1; row <= 8; ++row) {
    std::string expected = rows[row - 1];
    // These rows are plain ASCII, so bytes equal cells: a full row has 35 and gets 2 spaces. A row
    // longer than 37 would make the unsigned difference wrap.
    expected.append(37 - expected.size(), ' ');
    EXPECT_EQ(RegisterRow(shown, row), expected) << row;
    for (int column = 16; column <= 52; ++column)
      ASSERT_EQ(AttrAt(shown, column, 10 + row), 0x2E) << column << "," << row;
  }
  EXPECT_FALSE(shown.cursorVisible);
  // The last row has no line end: the cursor stays after Rg11's value.
  EXPECT_EQ(shown.cursorColumn, 15 + 22);
  // Rg11's row has 22 characters in screen columns 16 to 37, so the cursor is in column 38, which
  // is 37 from 0. Inside row 7 is screen row 17, which is 16 from 0.
  EXPECT_EQ(shown.cursorRow, 16);
}

TEST(Registers, ValuesAreRightAlignedInTwoCells) {
  const struct {
    uint8_t value;
    const char* text;
  } cases[] = {{0, " 0"}, {9, " 9"}, {10, "10"}, {15, "15"}};
  for (const auto& c : cases) {
    DialogSession s;
    s.p.machine.RegisterFile[0] = c.value;
    s.p.machine.RegisterFile[11] = c.value;
    s.p.machine.Q = c.value;
    ASSERT_TRUE(s.Run("x", ShowRegisters));
    const TextScreen& shown = s.host.lastShown();
    // Rg0 is on inside row 2, and its indent, label and gap take 7 cells, so the two value cells
    // start at column 16 + 7 = 23.
    EXPECT_EQ(ScreenText(shown, 23, 12, 2), c.text) << "R0";
    EXPECT_EQ(ScreenText(shown, 49, 16, 2), c.text) << "Q";
    EXPECT_EQ(ScreenText(shown, 36, 17, 2), c.text) << "R11";
  }
}

TEST(Registers, AnyKeyClosesAndIsDiscarded) {
  for (const char* key : {"Esc", "F8", "Up", "Enter", "1"}) {
    SCOPED_TRACE(key);
    DialogSession s;
    s.p.machine.RegisterFile[3] = 12;
    const MachineState machineBefore = s.p.machine;
    const TextScreen before = s.p.console.screen();
    // The Space after the tested key must stay untyped. One key typed and an empty key buffer
    // together show that the first key closed the window and left nothing behind for the main
    // screen.
    ASSERT_TRUE(s.Run(std::string(key) + " Space", ShowRegisters));
    EXPECT_EQ(s.p.console.screen().cells, before.cells);
    EXPECT_TRUE(s.p.console.screen().cursorVisible);
    // The expected attribute is the color of the window's inside, the same 0x2E that
    // LayoutAndValues finds there.
    EXPECT_EQ(s.p.console.TextAttribute(), 0x2E);
    EXPECT_EQ(s.p.console.CursorColumn(), 7);
    EXPECT_EQ(s.p.console.CursorRow(), 3);
    EXPECT_TRUE(s.p.console.keys().Empty());
    EXPECT_EQ(s.host.keysTyped(), 1u);
    EXPECT_FALSE(s.p.windowSlots[window_slot::kDialog].IsOpen);
    EXPECT_EQ(s.p.machine.RegisterFile, machineBefore.RegisterFile);
  }
}

TEST(Registers, KeysTypedAheadAreDiscarded) {
  DialogSession s;
  // One key is enough to close the window, but four bytes are waiting; none of them may reach the
  // code that runs after it.
  s.host.AddKeyBytes({'a', 0, 72, 13});
  ASSERT_TRUE(s.Call(ShowRegisters));
  EXPECT_TRUE(s.p.console.keys().Empty());
}

// --- external address: screen columns 18 to 50, rows 10 to 14; digits at
// columns 45 to 48 of row 12; the main screen's panel digits at 75 to 78 of row 9 ---

struct AddressCase {
  const char* keys;
  // The digits the dialog starts with; keys that do not touch a digit leave its starting value in
  // the result.
  std::array<uint8_t, 4> before;
  const char* digits;  // ExternalAddressBits afterwards
  // The four digits read as a binary number, first digit highest: "1101" is 8 + 4 + 1 = 13.
  int address;
};

// As the menu calls it: yellow on green.
void AskAsFromTheMenu(Program& p) {
  // Foreground 14 and background 10 come out as attribute 0x2E, which the tests below expect on
  // the panel digits too.
  SetColors(p.console, 14, 10);
  AskExternalAddress(p);
}

// Element 0 comes first, so the string reads in the same order as the digits on the screen.
std::string Bits(const RunControl& m) {
  std::string s;
  for (uint8_t b : m.ExternalAddressBits) s += static_cast<char>('0' + b);
  return s;
}

TEST(ExternalAddress, Layout) {
  DialogSession s;
  s.p.run.ExternalAddressBits = {0, 1, 1, 0};
  // With no key to give, the dialog cannot finish: Run returns false and the last shown screen
  // still has the dialog open.
  ASSERT_FALSE(s.Run("", AskAsFromTheMenu));
  const TextScreen& shown = s.host.lastShown();
  EXPECT_EQ(shown.at(17, 9), (Cell{218, 0x0F}));
  EXPECT_EQ(shown.at(49, 13), (Cell{217, 0x0F}));
  EXPECT_EQ(ScreenText(shown, 27, 10, 15), " ВНЕШНИЙ АДРЕС ");
  EXPECT_EQ(ScreenText(shown, 19, 11, 31), std::string(31, ' '));
  // The text before the digits takes 26 cells from column 19, which puts the first digit in column
  // 45.
  EXPECT_EQ(ScreenText(shown, 19, 12, 31), " Адрес начала программы : 0110 ");
  EXPECT_EQ(ScreenText(shown, 19, 13, 31), std::string(31, ' '));
  EXPECT_EQ(AttrAt(shown, 19, 12), 0x2E);
  EXPECT_EQ(AttrAt(shown, 49, 13), 0x2E);
  EXPECT_TRUE(shown.cursorVisible);
  EXPECT_EQ(shown.cursorColumn, 44) << "on the first digit (0-based)";
  EXPECT_EQ(shown.cursorRow, 11);
}

TEST(ExternalAddress, DigitKeysAndCursorMoves) {
  // A digit key writes and moves right, and Space flips the digit and moves right, so two Spaces
  // turn 1111 into 0011. Typing stops at the last digit, while Left and Right wrap around.
  // Backspace neither erases nor moves: "a 1 Bksp 1" gives 1100. Esc does not bring back the old
  // digits; it sets the address to 0.
  const AddressCase cases[] = {
      {"1 1 0 1 Enter", {0, 0, 0, 0}, "1101", 13},
      {"1 1 0 1 0 Enter", {0, 0, 0, 0}, "1100", 12},  // stays on the last digit
      {"Enter", {0, 1, 0, 1}, "0101", 5},
      {"Space Enter", {0, 0, 0, 0}, "1000", 8},
      {"Space Space Enter", {1, 1, 1, 1}, "0011", 3},
      {"Left 1 Enter", {0, 0, 0, 0}, "0001", 1},
      {"Left Left 1 Enter", {0, 0, 0, 0}, "0010", 2},
      {"Right Right Right Right 1 Enter", {0, 0, 0, 0}, "1000", 8},
      {"Right Right Right Right Right 1 Enter", {0, 0, 0, 0}, "0100", 4},
      {"0 0 0 Right 1 Enter", {1, 1, 1, 1}, "1001", 9},  // Right from the last to the first
      {"Left Right 1 Enter", {0, 0, 0, 0}, "1000", 8},
      {"a 5 2 9 Bksp Tab Up Down Home F1 Enter", {0, 1, 1, 0}, "0110", 6},
      {"a 1 Bksp 1 Enter", {0, 0, 0, 0}, "1100", 12},
      {"1 1 1 1 Esc", {0, 1, 1, 0}, "0000", 0},
      {"Esc", {1, 1, 1, 1}, "0000", 0},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.keys);
    DialogSession s;
    s.p.run.ExternalAddressBits = c.before;
    ASSERT_TRUE(s.Run(c.keys, AskAsFromTheMenu));
    EXPECT_EQ(Bits(s.p.run), c.digits);
    EXPECT_EQ(s.p.machine.ExternalAddress, c.address);
    EXPECT_EQ(s.p.machine.MicroCounter, c.address) << "no run under way";
    // These digits are on the main screen, outside the dialog's rectangle, so they are still there
    // after the dialog has closed.
    EXPECT_EQ(ScreenText(s.p.console.screen(), 75, 9, 4), c.digits) << "panel digits";
    EXPECT_EQ(AttrAt(s.p.console.screen(), 75, 9), 0x2E) << "in the caller's colors";
    EXPECT_FALSE(s.p.windowSlots[window_slot::kDialog].IsOpen);
  }
}

TEST(ExternalAddress, DigitsAreRedrawnAndTheCursorFollows) {
  // No script here ends with Enter or Esc, so the dialog is still waiting and its own digits can
  // be read. In "Left Left 1" the cursor wraps to the fourth digit, steps to the third, writes 1
  // there and moves on to column 48.
  const struct {
    const char* keys;
    const char* shown;
    int cursorColumn;  // screen column, 1-based
  } cases[] = {
      {"1 1 0 1", "1101", 48},  // stays on the fourth digit
      {"1 1 0 1 Space", "1100", 48},
      {"Space", "1000", 46},
      {"Left", "0000", 48},
      {"Right Right Right", "0000", 48},
      {"Right Right Right Right", "0000", 45},
      {"Left Left 1", "0010", 48},
      {"x 7 Up", "0000", 45},
  };
  for (const auto& c : cases) {
    DialogSession s;
    ASSERT_FALSE(s.Run(c.keys, AskAsFromTheMenu));
    const TextScreen& shown = s.host.lastShown();
    EXPECT_EQ(ScreenText(shown, 45, 12, 4), c.shown) << c.keys;
    EXPECT_EQ(shown.cursorColumn + 1, c.cursorColumn) << c.keys;
    EXPECT_EQ(shown.cursorRow + 1, 12) << c.keys;
  }
}

TEST(ExternalAddress, ClosingRestoresTheScreenBesidesThePanel) {
  DialogSession s;
  const TextScreen before = s.p.console.screen();
  ASSERT_TRUE(s.Run("1 Enter", AskAsFromTheMenu));
  TextScreen expected = before;
  const std::string panel = "1000";
  // The one permitted difference from the old screen: cells 74 to 77 of row 8, counted from 0, are
  // columns 75 to 78 of row 9.
  for (int i = 0; i < 4; ++i) expected.at(74 + i, 8) = {static_cast<uint8_t>(panel[i]), 0x2E};
  EXPECT_EQ(s.p.console.screen().cells, expected.cells);
  EXPECT_EQ(s.p.console.window().Width(), 80);
  EXPECT_EQ(s.p.console.TextAttribute(), 0x2E);
}

TEST(ExternalAddress, TheCounterMovesOnlyWhenNoRunIsUnderWay) {
  for (bool running : {false, true}) {
    DialogSession s;
    s.p.run.RunStarted = running;
    s.p.machine.MicroCounter = 7;
    ASSERT_TRUE(s.Run("0 0 1 1 Enter", AskAsFromTheMenu));
    EXPECT_EQ(s.p.machine.ExternalAddress, 3);
    // The digits 0011 set the external address to 3 in both cases, but during a run the counter
    // must keep its 7.
    EXPECT_EQ(s.p.machine.MicroCounter, running ? 7 : 3) << running;
  }
}

TEST(ExternalAddress, LeavesNoKeyWaiting) {
  DialogSession s;
  // Unlike the registers window, this dialog uses what was typed ahead: '1' sets the first digit
  // and 13, the code of Enter, closes it. The '0' and 'x' behind them must change no digit and
  // must not stay in the buffer.
  s.host.AddKeyBytes({'1', 13, '0', 'x'});
  ASSERT_TRUE(s.Call(AskAsFromTheMenu));
  EXPECT_EQ(Bits(s.p.run), "1000");
  EXPECT_TRUE(s.p.console.keys().Empty());
}

}  // namespace
}  // namespace k1804
