// The F9 menu: layout, highlight, keys, the six commands.
#include <gtest/gtest.h>

#include "dialogs/menu.h"
#include "dialogs_fake_host.h"
#include "machine/control_store.h"

namespace k1804 {
namespace {

using testing::AttrAt;
using testing::CharAt;
using testing::DialogSession;
using testing::ScreenText;

// Plays scripted key presses into RunMenu on a fake host, then checks the screen, the window slots
// and the machine. Each test builds a DialogSession, which covers the screen with a pattern, so a
// cell that is not restored shows up. Run gives false when the keys ran out with the menu still
// waiting, and the layout and highlight tests then read the open menu from the last shown screen.
// Tests of closing and of the commands need true, meaning that the menu returned by itself.
// ScreenText, CharAt and AttrAt count columns and rows from 1, while at() counts from 0.
const std::string_view kItems[] = {
    " Внешний адрес    ", " Подсказка        ", " Сброс данных  F4 ",
    " Очистить память  ", " Регистры      F8 ", " Сохранить как... ",
};

// Items are drawn at screen column 25 of rows 10 to 15.
std::vector<int> HighlightedItems(const TextScreen& s) {
  // A list rather than one number, so that no highlight, or two at once, fails the comparison as
  // well.
  std::vector<int> items;
  for (int item = 1; item <= 6; ++item)
    if (AttrAt(s, 25, 9 + item) == 0x7F) items.push_back(item);
  return items;
}

// Searches every screen the host was shown, because a window opened by a command is already closed
// when Run returns.
bool Shows(const DialogSession& s, int column, int row, std::string_view text) {
  // Counted in CP866, one byte to a screen cell, since UTF-8 is longer: " РЕГИСТРЫ " fills 10
  // cells but takes 18 bytes.
  const size_t count = Cp866(text).size();
  for (const TextScreen& screen : s.host.shown)
    if (ScreenText(screen, column, row, static_cast<int>(count)) == text) return true;
  return false;
}

void DirtyMachine(Simulation& sim) {
  MachineState& m = sim.machine;
  // Register i holds 15 - i, so the registers differ from one another and a mixed-up one would
  // show: register 6 holds 9, register 12 holds 3.
  for (int i = 0; i < 16; ++i) m.RegisterFile[i] = static_cast<uint8_t>(15 - i);
  m.Q = 9;
  m.MicroCounter = 9;
  // The bits 0101 make address 5. The micro counter is set to 9 above, so finding 5 there after a
  // reset shows that it was loaded from this address.
  SetExternalAddress(sim, {0, 1, 0, 1});
  sim.run.RunStarted = true;
  m.Y = 7;
}

TEST(Menu, LayoutWhileOpen) {
  DialogSession s;
  ASSERT_FALSE(s.Run("", RunMenu));
  const TextScreen& shown = s.host.lastShown();
  // Counted from 0, so the frame's corners are at columns 23 and 44, rows 9 and 16.
  EXPECT_EQ(shown.at(22, 8), (Cell{218, 0x0F}));
  EXPECT_EQ(shown.at(43, 8), (Cell{191, 0x0F}));
  EXPECT_EQ(shown.at(22, 15), (Cell{192, 0x0F}));
  EXPECT_EQ(shown.at(43, 15), (Cell{217, 0x0F}));
  for (int column = 24; column <= 43; ++column)
    EXPECT_EQ(CharAt(shown, column, 9), 196) << "unbroken top edge at " << column;
  for (int item = 1; item <= 6; ++item) {
    EXPECT_EQ(ScreenText(shown, 24, 9 + item, 20), " " + std::string(kItems[item - 1]) + " ");
    // The blanks at columns 24 and 43 keep the menu's colors; the highlight spans just the 18
    // cells of the item, columns 25 to 42.
    EXPECT_EQ(AttrAt(shown, 24, 9 + item), 0x2E);
    EXPECT_EQ(AttrAt(shown, 43, 9 + item), 0x2E);
    EXPECT_EQ(AttrAt(shown, 42, 9 + item), item == 1 ? 0x7F : 0x2E);
  }
  EXPECT_EQ(HighlightedItems(shown), std::vector<int>{1});
  EXPECT_FALSE(shown.cursorVisible);
  EXPECT_TRUE(s.p.windowSlots[window_slot::kDialog].IsOpen);
  EXPECT_FALSE(s.p.windowSlots[window_slot::kHelp].IsOpen);
}

// Each sequence starts on item 1: six Downs pass 2 to 6 and come round to 1, and Down Up Up goes
// 2, 1, 6.
TEST(Menu, HighlightMovesWithWrapAround) {
  const struct {
    const char* keys;
    int item;
  } cases[] = {
      {"Up", 6},
      {"Up Up", 5},
      {"Down", 2},
      {"Down Down Down Down Down", 6},
      {"Down Down Down Down Down Down", 1},
      {"Up Down", 1},
      {"Down Up Up", 6},
  };
  for (const auto& c : cases) {
    DialogSession s;
    ASSERT_FALSE(s.Run(c.keys, RunMenu));
    EXPECT_EQ(HighlightedItems(s.host.lastShown()), std::vector<int>{c.item}) << c.keys;
  }
}

// Drawing the same menu again leaves no trace on the screen, so a cell is spoiled first: a redraw
// repairs it, an ignored key leaves the X.
TEST(Menu, OtherExtendedKeysRedrawInPlaceOrdinaryKeysDoNot) {
  const struct {
    const char* key;
    bool redraws;
  } cases[] = {
      {"Left", true},   {"Right", true}, {"Home", true},  {"End", true}, {"PgUp", true},
      {"PgDn", true},   {"F1", true},    {"F10", true},   {"a", false},  {"5", false},
      {"Space", false}, {"Tab", false},  {"Bksp", false}, {"1", false},
  };
  for (const auto& c : cases) {
    DialogSession s;
    // Spoil a cell of the highlight just before the key arrives.
    s.host.beforeKey = [&] { s.p.console.screen().at(25, 9).character = 'X'; };
    ASSERT_FALSE(s.Run(c.key, RunMenu));
    const TextScreen& shown = s.host.lastShown();
    // The spoiled cell is column 26, row 10, the letter after the leading blank of item 1. Its
    // attribute is untouched, so the highlight can still be read.
    const uint8_t expected = c.redraws ? static_cast<uint8_t>(Cp866("В")[0]) : 'X';
    EXPECT_EQ(CharAt(shown, 26, 10), expected) << c.key;
    EXPECT_EQ(HighlightedItems(shown), std::vector<int>{1}) << c.key;
  }
}

TEST(Menu, EscLeavesTheScreenExactlyAsBefore) {
  for (const char* keys : {"Esc", "Down Down Esc", "a Left Up Esc"}) {
    DialogSession s;
    const TextScreen before = s.p.console.screen();
    ASSERT_TRUE(s.Run(keys, RunMenu));
    EXPECT_EQ(s.p.console.screen().cells, before.cells) << keys;
    EXPECT_TRUE(s.p.console.screen().cursorVisible);
    // The color is not put back: the session had set colors 15 and 2, and what remains is 0x2E,
    // the attribute the menu draws with. The cursor and the full-screen window do return.
    EXPECT_EQ(s.p.console.TextAttribute(), 0x2E);
    EXPECT_EQ(s.p.console.window().Width(), 80);
    EXPECT_EQ(s.p.console.window().Height(), 25);
    EXPECT_EQ(s.p.console.CursorColumn(), 7);
    EXPECT_EQ(s.p.console.CursorRow(), 3);
    EXPECT_FALSE(s.p.windowSlots[window_slot::kDialog].IsOpen);
    EXPECT_EQ(s.p.editor.LastKey, 27);
  }
}

// Shared by the F4 and item three tests; needs DirtyMachine to have run first, as the counter must
// come out as its external address, 5.
void ExpectDataReset(const DialogSession& s) {
  const MachineState& m = s.p.machine;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.RegisterFile[i], 0) << i;
  EXPECT_EQ(m.Q, 0);
  EXPECT_EQ(m.Y, 0);
  EXPECT_EQ(m.MicroCounter, 5) << "from the external address";
  EXPECT_FALSE(s.p.run.RunStarted);
  EXPECT_EQ(ScreenText(s.p.console.screen(), 58, 12, 4), "0101") << "panels rewritten";
  EXPECT_EQ(ScreenText(s.p.console.screen(), 58, 13, 4), "0000");
  EXPECT_TRUE(s.p.console.screen().cursorVisible);
  EXPECT_FALSE(s.p.windowSlots[window_slot::kDialog].IsOpen);
}

TEST(Menu, F4ResetsTheDataWhateverItemIsSelected) {
  for (const char* keys : {"F4", "Up F4", "Down Down Down F4"}) {
    SCOPED_TRACE(keys);
    DialogSession s;
    DirtyMachine(s.p);
    const TextScreen before = s.p.console.screen();
    ASSERT_TRUE(s.Run(keys, RunMenu));
    ExpectDataReset(s);
    // One cell inside the menu, in the row of item 4, stands for the whole, since the reset
    // rewrites the panels and the full screens differ.
    EXPECT_EQ(s.p.console.screen().at(30, 12), before.at(30, 12)) << "the menu is gone";
  }
}

TEST(Menu, ItemThreeResetsTheData) {
  DialogSession s;
  DirtyMachine(s.p);
  ASSERT_TRUE(s.Run("Down Down Enter", RunMenu));
  ExpectDataReset(s);
}

TEST(Menu, F8AndItemFiveShowTheRegisters) {
  // The x is the key that closes the register window; the empty key queue checked below shows that
  // it was used up there.
  for (const char* keys : {"F8 x", "Up F8 x", "Up Up Enter x"}) {
    SCOPED_TRACE(keys);
    DialogSession s;
    DirtyMachine(s.p);
    const MachineState machineBefore = s.p.machine;
    const TextScreen before = s.p.console.screen();
    ASSERT_TRUE(s.Run(keys, RunMenu));
    EXPECT_TRUE(Shows(s, 29, 10, " РЕГИСТРЫ "));
    EXPECT_TRUE(Shows(s, 16, 12, "  Rg0= 15     Rg6 =  9     Rg12=  3"));
    EXPECT_EQ(s.p.console.screen().cells, before.cells);
    EXPECT_EQ(s.p.machine.RegisterFile, machineBefore.RegisterFile);
    EXPECT_EQ(s.p.machine.MicroCounter, machineBefore.MicroCounter);
    EXPECT_TRUE(s.p.console.keys().Empty());
    EXPECT_FALSE(s.p.windowSlots[window_slot::kDialog].IsOpen);
  }
}

TEST(Menu, ItemOneAsksForTheExternalAddress) {
  DialogSession s;
  DirtyMachine(s.p);
  ASSERT_TRUE(s.Run("Enter 1 Enter", RunMenu));
  EXPECT_TRUE(Shows(s, 27, 10, " ВНЕШНИЙ АДРЕС "));
  // The typed 1 replaces the first, highest bit: 0101 becomes 1101, which is 13.
  EXPECT_EQ(s.p.machine.ExternalAddress, 13);
  EXPECT_EQ(ScreenText(s.p.console.screen(), 75, 9, 4), "1101");
  EXPECT_EQ(AttrAt(s.p.console.screen(), 75, 9), 0x2E) << "in the menu's colors";
  EXPECT_TRUE(s.p.console.screen().cursorVisible);
}

TEST(Menu, ItemTwoShowsTheFunctionKeysPage) {
  DialogSession s;
  const TextScreen before = s.p.console.screen();
  std::vector<std::pair<bool, bool>> slotsOpen;  // help, menu; at every key
  s.host.beforeKey = [&] {
    // Recorded as each key is about to be read: the menu is open for Down and Enter, and just the
    // help is open for Space.
    slotsOpen.emplace_back(s.p.windowSlots[window_slot::kHelp].IsOpen,
                           s.p.windowSlots[window_slot::kDialog].IsOpen);
  };
  ASSERT_TRUE(s.Run("Down Enter Space", RunMenu));
  EXPECT_EQ(ScreenText(s.host.lastShown(), 32, 3, 17), "МЕНЮ ПОЛЬЗОВАТЕЛЯ");
  const std::vector<std::pair<bool, bool>> expected = {{false, true}, {false, true}, {true, false}};
  EXPECT_EQ(slotsOpen, expected) << "the menu closes before the help opens";
  EXPECT_EQ(s.p.console.screen().cells, before.cells);
  EXPECT_EQ(s.host.keysTyped(), 3u);
}

TEST(Menu, ItemFourClearsEverything) {
  DialogSession s;
  DirtyMachine(s.p);
  s.p.store.ControlStore[3][5] = 1;
  s.p.store.RowStoredMarks[3] = true;
  s.p.store.EditRow[0] = 1;
  s.p.editor.CursorAddress = 7;
  const TextScreen before = s.p.console.screen();
  ASSERT_TRUE(s.Run("Down Down Down Enter", RunMenu));
  EXPECT_FALSE(FindLastUsedRow(s.p.store));
  EXPECT_EQ(s.p.store.RowStoredMarks, RowMarks{});
  EXPECT_EQ(s.p.store.EditRow, MicroWord{});
  EXPECT_EQ(s.p.editor.CursorAddress, 0);
  EXPECT_EQ(s.p.machine.ExternalAddress, 0);
  // Zero, not 5 as after a data reset, because the external address has been cleared too.
  EXPECT_EQ(s.p.machine.MicroCounter, 0);
  const TextScreen& screen = s.p.console.screen();
  for (int a = 0; a < 16; ++a) {
    std::string address = (a < 10 ? " " : "") + std::to_string(a);
    // Address a is drawn in row 8 + a, and the text covers columns 1 to 54: 14 for the border and
    // address, 40 for the eight groups of bits.
    EXPECT_EQ(ScreenText(screen, 1, 8 + a, 54), "│ " + address + "  " + ToBinaryText(a, 4) +
                                                    "  │ 0000 0000 0000 0000 0000 0000 0000 0000 ")
        << a;
    // Column 55 still holds the session's pattern, so the grid is redrawn without its right
    // border.
    EXPECT_EQ(screen.at(54, 7 + a), before.at(54, 7 + a)) << "right border not rewritten";
  }
  for (int column = 14; column <= 54; ++column)
    EXPECT_EQ(AttrAt(screen, column, 8), 0x7F) << "cursor row highlighted at " << column;
  EXPECT_EQ(AttrAt(screen, 1, 8), 0x2F);
  EXPECT_EQ(AttrAt(screen, 20, 9), 0x2F);
  EXPECT_EQ(ScreenText(screen, 75, 9, 4), "0000");
  EXPECT_EQ(ScreenText(screen, 58, 12, 4), "0000");
}

// A fresh session has nothing stored, so Enter on item 6 returns without asking for a name: the
// two keys given are enough.
TEST(Menu, ItemSixWithAnEmptyMemoryDoesNothing) {
  DialogSession s;
  const TextScreen before = s.p.console.screen();
  ASSERT_TRUE(s.Run("Up Enter", RunMenu));
  EXPECT_EQ(s.p.console.screen().cells, before.cells);
  EXPECT_FALSE(s.p.windowSlots[window_slot::kDialog].IsOpen);
  EXPECT_EQ(s.host.keysTyped(), 2u);
}

TEST(Menu, EveryOpeningStartsOnItemOne) {
  for (const char* first : {"Down Down Esc", "Up Up Up F4", "Down Down Enter"}) {
    DialogSession s;
    ASSERT_TRUE(s.Run(first, RunMenu));
    // Drops the first opening's screens, so that lastShown can only come from the second. A
    // selection that was kept would show item 3, 4 and 3 for the three sequences.
    s.host.shown.clear();
    ASSERT_FALSE(s.Run("", RunMenu));
    EXPECT_EQ(HighlightedItems(s.host.lastShown()), std::vector<int>{1}) << first;
  }
}

}  // namespace
}  // namespace k1804
