// The help window: placement, page texts, closing.
#include <gtest/gtest.h>

#include "dialogs/help.h"
#include "dialogs_fake_host.h"

namespace k1804 {
namespace {

using testing::AttrAt;
using testing::CharAt;
using testing::DialogSession;
using testing::ScreenText;

// The rectangles in the table follow from the size arguments, with halves rounded down: x1 = 39 -
// width / 2, x2 = 42 + width / 2, y1 = 11 - height / 2, y2 = 15 + height / 2. Width 25 gives half
// 12 and columns 27 to 54; height 9 gives half 4 and rows 7 to 19. An odd size therefore gives the
// same window as the even size below it.
struct Placement {
  int topic, width, height;
  int x1, y1, x2, y2;  // the window rectangle, frame included
};

// Every caller's arguments and the window they give on the whole screen.
constexpr Placement kPlacements[] = {
    {1, 44, 9, 17, 7, 64, 19},   {2, 50, 2, 14, 10, 67, 16}, {3, 64, 18, 7, 2, 74, 24},
    {4, 36, 10, 21, 6, 60, 20},  {5, 77, 6, 1, 8, 80, 18},   {6, 22, 10, 28, 6, 53, 20},
    {7, 25, 10, 27, 6, 54, 20},  {8, 50, 2, 14, 10, 67, 16}, {9, 50, 2, 14, 10, 67, 16},
    {10, 30, 2, 24, 10, 57, 16}, {11, 68, 19, 5, 2, 76, 24}, {0, 44, 9, 17, 7, 64, 19},
    {12, 50, 2, 14, 10, 67, 16},
};

// The inside row of the help window as shown while it waits, right-padded.
std::string InsideRow(const TextScreen& s, const Placement& w, int row) {
  // x1, x2 and y1 belong to the frame, so the inside starts one column to the right, is x2 - x1 -
  // 1 wide, and its row 1 is screen row y1 + 1.
  return ScreenText(s, w.x1 + 1, w.y1 + row, w.x2 - w.x1 - 1);
}

// Makes an expected row as wide as the window's inside, so that a comparison also proves the rest
// of the row blank. The text must not have more characters than the width, because the subtraction
// is unsigned.
std::string Padded(std::string_view text, size_t width) {
  std::string s(text);
  // Width counts characters, the text is UTF-8.
  size_t characters = 0;
  // UTF-8 continuation bytes have the top bits 10 and are skipped. A Cyrillic letter takes 2 bytes
  // and a frame character 3, yet each fills one screen cell.
  for (unsigned char c : s) characters += (c & 0xC0) != 0x80;
  s.append(width - characters, ' ');
  return s;
}

const Placement& PlacementOf(int topic) {
  for (const Placement& w : kPlacements)
    if (w.topic == topic) return w;
  // A test may ask only for topics listed in kPlacements; any other number ends the test with this
  // exception instead of a wrong rectangle.
  throw std::logic_error("no such topic");
}

// Shows one topic and closes it with Space; returns the screen of the wait.
TextScreen ShownPage(DialogSession& s, int topic) {
  const Placement& w = PlacementOf(topic);
  // EXPECT is used because the ASSERT macros need a function that returns void. The test goes on
  // after a failure, so the return below must cope with an empty list of shown screens.
  EXPECT_TRUE(s.Run("Space", [&](Program& p) { ShowHelp(p, topic, w.width, w.height); }));
  EXPECT_FALSE(s.host.shown.empty());
  return s.host.shown.empty() ? TextScreen{} : s.host.lastShown();
}

TEST(Help, WindowPlacementFrameAndTitle) {
  for (const Placement& w : kPlacements) {
    SCOPED_TRACE("topic " + std::to_string(w.topic));
    DialogSession s;
    const TextScreen before = s.p.console.screen();
    const TextScreen shown = ShownPage(s, w.topic);
    EXPECT_EQ(shown.at(w.x1 - 1, w.y1 - 1), (Cell{201, 0x0F}));
    EXPECT_EQ(shown.at(w.x2 - 1, w.y1 - 1), (Cell{187, 0x0F}));
    EXPECT_EQ(shown.at(w.x1 - 1, w.y2 - 1), (Cell{200, 0x0F}));
    EXPECT_EQ(shown.at(w.x2 - 1, w.y2 - 1), (Cell{188, 0x0F}));
    EXPECT_EQ(CharAt(shown, w.x1, w.y1 + 1), 186);
    EXPECT_EQ(CharAt(shown, w.x2, w.y2 - 1), 186);
    EXPECT_EQ(CharAt(shown, w.x1 + 1, w.y2), 205);
    const int width = w.x2 - w.x1 + 1;
    // The title has 11 characters and the widths in the table are even, so the spare half cell is
    // dropped on the left. Topic 1 is 48 wide: (48 - 11) / 2 = 18, and 17 + 18 = 35. The windows
    // are centered, so the other topics give column 35 as well.
    const int titleColumn = w.x1 + (width - 11) / 2;
    EXPECT_EQ(ScreenText(shown, titleColumn, w.y1, 11), " ПОДСКАЗКА ");
    EXPECT_EQ(AttrAt(shown, titleColumn, w.y1), 0x0E);
    // The cell just before the title must still be the frame's horizontal line.
    EXPECT_EQ(CharAt(shown, titleColumn - 1, w.y1), 205);
    // Outside the rectangle nothing changes.
    if (w.x1 > 1) {
      // Column x1 - 1 is x1 - 2 counted from 0. Topic 5 starts in column 1 and has no neighbor on
      // the left, which is why the check is conditional.
      EXPECT_EQ(shown.at(w.x1 - 2, w.y1), before.at(w.x1 - 2, w.y1));
    }
    if (w.x2 < 80) {
      EXPECT_EQ(shown.at(w.x2, w.y2 - 1), before.at(w.x2, w.y2 - 1));
    }
    // This needs no condition as long as y1 is at least 2, the smallest value in the table.
    EXPECT_EQ(shown.at(w.x1 - 1, w.y1 - 2), before.at(w.x1 - 1, w.y1 - 2));
    if (w.y2 < 25) {
      EXPECT_EQ(shown.at(w.x2 - 1, w.y2), before.at(w.x2 - 1, w.y2));
    }
    // The inside is white on green throughout, and no row reaches its right edge.
    for (int row = w.y1 + 1; row < w.y2; ++row) {
      for (int column = w.x1 + 1; column < w.x2; ++column)
        ASSERT_EQ(AttrAt(shown, column, row), 0x2F) << column << "," << row;
      EXPECT_EQ(CharAt(shown, w.x2 - 1, row), ' ') << row;
    }
    EXPECT_FALSE(shown.cursorVisible);
  }
}

// Each page carries the size of its window: shown by its topic alone it gets
// the window its callers always gave it.
TEST(Help, EachPageOpensItsOwnWindow) {
  for (const Placement& w : kPlacements) {
    // Topics 0 and 12 have no page, so they have no size of their own to check; they are tested
    // below with explicit sizes.
    if (w.topic < 1 || w.topic > 11) continue;
    SCOPED_TRACE("topic " + std::to_string(w.topic));
    DialogSession s;
    ASSERT_TRUE(s.Run("Space", [&](Program& p) { ShowHelp(p, w.topic); }));
    ASSERT_FALSE(s.host.shown.empty());
    const TextScreen& shown = s.host.lastShown();
    EXPECT_EQ(shown.at(w.x1 - 1, w.y1 - 1), (Cell{201, 0x0F}));
    EXPECT_EQ(shown.at(w.x2 - 1, w.y2 - 1), (Cell{188, 0x0F}));
  }
}

TEST(Help, TopicsOutsideTheRangeShowAnEmptyWindow) {
  for (int topic : {0, 12}) {
    DialogSession s;
    const Placement& w = PlacementOf(topic);
    const TextScreen shown = ShownPage(s, topic);
    // y2 - y1 - 1 is the number of inside rows, so this covers the whole inside and not just the
    // first line.
    for (int row = 1; row < w.y2 - w.y1; ++row)
      EXPECT_EQ(InsideRow(shown, w, row), std::string(w.x2 - w.x1 - 1, ' ')) << topic;
    EXPECT_EQ(s.host.keysTyped(), 1u) << "it waits for a key like the others";
  }
}

TEST(Help, EditorKeysPage) {
  DialogSession s;
  const Placement& w = PlacementOf(1);
  const TextScreen shown = ShownPage(s, 1);
  const std::string_view rows[] = {
      "",
      "              КОМАНДЫ РЕДАКТОРА ",
      "",
      "  Home        - переход на первую позицию",
      "  End         - переход на последнюю позицию",
      "  PgUp        - переход на первую строку",
      "  PgDown      - переход на последнюю строку",
      "  Space,0,1   - ввод значений             ",
      "  Enter       - сохранение значений в памяти",
      "",
      "",
  };
  // The window spans rows 7 to 19, so these 11 rows are its complete inside, including the two
  // blank ones at the end.
  for (int row = 1; row <= 11; ++row)
    EXPECT_EQ(InsideRow(shown, w, row), Padded(rows[row - 1], 46)) << row;
  // The cursor (hidden) finishes at the start of inside row 10.
  EXPECT_EQ(shown.cursorColumn, 17);
  // Inside row 10 is screen row 7 + 10 = 17, which is 16 from 0. The column is x1 + 1 = 18, which
  // is 17 from 0.
  EXPECT_EQ(shown.cursorRow, 16);
}

// The page has 21 rows and the inside of rows 2 to 24 has exactly 21. One more line end would
// scroll the text up and push the heading out, so checking both row 1 and row 21 shows that this
// did not happen.
TEST(Help, JumpCodePageFillsItsWindowWithoutScrolling) {
  DialogSession s;
  const Placement& w = PlacementOf(3);
  const TextScreen shown = ShownPage(s, 3);
  struct Row {
    int row;
    std::string_view text;
  };
  const Row rows[] = {
      {1, "                 CA - управление выбора адреса:"},
      {2, " ┌───────────┬──────────────────┬───────────────────────────────┐"},
      {3, " │    СA     │     МНЕМОНИКА    │      Операция перехода        │"},
      {9, " │  4 │ 0100 │ CJS~Z  │ ~Z/BR↓  │ УП к подпрограмме, если Z=0   │"},
      {11, " │  6 │ 0110 │ RTN    │   /ST↑  │ Возврат из пп                 │"},
      {16, " │ 11 │ 1011 │ LOOP~CY│ ~CY/ST/↑│ УП по ST, если CY=0, иначе POP│"},
      {20, " │ 15 │ 1111 │ CJ CY  │  CY/BR  │ УП по значению BR, если CY=1  │"},
      {21, " └────┴──────┴────────┴─────────┴───────────────────────────────┘"},
  };
  for (const Row& r : rows) EXPECT_EQ(InsideRow(shown, w, r.row), Padded(r.text, 66)) << r.row;
  const int left = w.x1 + 1, top = w.y1 + 1;  // screen position of inside (1, 1)
  // Cyrillic С and Latin C look the same in the source, but have different codes in the screen
  // cells. The codes are checked directly so that retyping a page with the wrong letter is
  // noticed.
  EXPECT_EQ(CharAt(shown, left + 6, top + 2), 0x91) << "Cyrillic С";
  EXPECT_EQ(CharAt(shown, left + 7, top + 2), 'A') << "Latin A";
  EXPECT_EQ(CharAt(shown, left + 17, top), 'C') << "the heading's CA is Latin";
  // The arrows have codes 25 and 24, in the range of control characters, and must still arrive in
  // the cells as characters.
  EXPECT_EQ(CharAt(shown, left + 29, top + 8), 25) << "down arrow of CJS~Z";
  EXPECT_EQ(CharAt(shown, left + 29, top + 10), 24) << "up arrow of RTN";
  EXPECT_EQ(CharAt(shown, left + 50, top + 6), 'C') << "(C) is Latin";
  // Without a line end after the last row the cursor stays on it.
  EXPECT_EQ(shown.cursorRow, w.y2 - 2);
  // The last row has 65 characters, so the cursor rests in the blank cell after it, which is the
  // last inside column.
  EXPECT_EQ(shown.cursorColumn, left - 1 + 65);
}

TEST(Help, ShiftPageSpansTheScreen) {
  DialogSession s;
  const Placement& w = PlacementOf(5);
  // The frame takes columns 1 and 80, leaving 78 inside. The table is 77 wide, so one blank column
  // remains and no row wraps onto the next.
  const TextScreen shown = ShownPage(s, 5);
  EXPECT_EQ(InsideRow(shown, w, 1),
            Padded("                        M1, M0 - управление сдвигом:                ", 78));
  EXPECT_EQ(
      InsideRow(shown, w, 7),
      Padded(" │ 1 0 │ B[3]:=Q[0] Q[3]:=B[0]│ B[0]:=Q[3] Q[0]:=B[3]│ Цикл.сдв.двойной дл. │", 78));
  EXPECT_EQ(
      InsideRow(shown, w, 9),
      Padded(" └─────┴──────────────────────┴──────────────────────┴──────────────────────┘", 78));
}

TEST(Help, AluFunctionPageHasLatinCO) {
  DialogSession s;
  const Placement& w = PlacementOf(7);
  const TextScreen shown = ShownPage(s, 7);
  EXPECT_EQ(InsideRow(shown, w, 1), Padded("    IF - функция АЛУ : ", 26));
  EXPECT_EQ(InsideRow(shown, w, 5), Padded(" │  0 │ 000 │ R + S + CO│", 26));
  EXPECT_EQ(InsideRow(shown, w, 6), Padded(" │  1 │ 001 │~R + S + CO│", 26));
  EXPECT_EQ(InsideRow(shown, w, 7), Padded(" │  2 │ 010 │ R +~S + CO│", 26));
  EXPECT_EQ(InsideRow(shown, w, 13), Padded(" └────┴─────┴───────────┘", 26));
  const int left = w.x1 + 1, top = w.y1 + 1;
  for (int row = 5; row <= 7; ++row) {
    // C is the 23rd character of the row and O the 24th. top is already inside row 1, hence row -
    // 1.
    EXPECT_EQ(CharAt(shown, left + 22, top + row - 1), 'C') << row;
    EXPECT_EQ(CharAt(shown, left + 23, top + row - 1), 'O') << row << ": the letter, not zero";
  }
}

TEST(Help, FunctionKeysPage) {
  DialogSession s;
  const Placement& w = PlacementOf(11);
  const TextScreen shown = ShownPage(s, 11);
  struct Row {
    int row;
    std::string_view text;
  };
  const Row rows[] = {
      {1, "                          МЕНЮ ПОЛЬЗОВАТЕЛЯ                "},
      {2, ""},
      {3, " F1 (Помощь) - Вывод на экран подсказки по каждому полю микрокоманды"},
      {9, " F7 (Структура) - Cоздает два экрана для структурных схем СМП и СУА"},
      {13, "  ■ (Внешний адрес) - Установить начальный адрес микропрограммы"},
      {14, "  ■ (Подсказка) - Вывод на экран этого окна   "},
      {19, "  ■ (Сохранить как) - Cохранить данные в файле под другим именем"},
      {20, " F10 (Выход) - выход из программы "},
      {21, " Ctrl-F1 - вызов подсказки по командам редактора    "},
  };
  // Only rows that differ in kind are compared; padding to 70 characters also proves that nothing
  // follows the text.
  for (const Row& r : rows) EXPECT_EQ(InsideRow(shown, w, r.row), Padded(r.text, 70)) << r.row;
  const int left = w.x1 + 1, top = w.y1 + 1;
  // In these two words the first letter is Latin and the rest Cyrillic, while СМП in the same row
  // starts with the Cyrillic letter. The page text must keep this mix.
  EXPECT_EQ(CharAt(shown, left + 18, top + 8), 'C') << "Latin C of Cоздает";
  EXPECT_EQ(CharAt(shown, left + 22, top + 18), 'C') << "Latin C of Cохранить";
  EXPECT_EQ(CharAt(shown, left + 58, top + 8), 0x91) << "СМП is Cyrillic";
  EXPECT_EQ(CharAt(shown, left + 2, top + 12), 254) << "the square bullet";
}

TEST(Help, ShortFieldPages) {
  struct Case {
    int topic;
    std::string_view row2, row3, row4;
    // The position shows whether the text ends with a line end. Topic 2 does not: its last row has
    // 44 characters and the cursor stays in column 45. The other pages end with one, which puts
    // the cursor at column 1 of row 4.
    int cursorRow, cursorColumn;  // inside position after the page
  };
  const Case cases[] = {
      {2, "                BR - адрес перехода              ",
       " В этом поле необходимо указать адрес, по которому",
       " должна перейти программа в следующем такте.", 4, 45},
      {8, "                  A - адрес Rg(A)                ",
       " В этом поле указывается номер регистра источника.", "", 4, 1},
      {9, "                  B - адрес Rg(B)                ",
       " В этом поле указывается номер регистра приемника.", "", 4, 1},
      {10, "       D - входные данные      ", " В этом поле указывается число.", "", 4, 1},
  };
  for (const Case& c : cases) {
    DialogSession s;
    const Placement& w = PlacementOf(c.topic);
    const TextScreen shown = ShownPage(s, c.topic);
    const size_t width = w.x2 - w.x1 - 1;
    EXPECT_EQ(InsideRow(shown, w, 1), std::string(width, ' ')) << c.topic;
    EXPECT_EQ(InsideRow(shown, w, 2), Padded(c.row2, width)) << c.topic;
    EXPECT_EQ(InsideRow(shown, w, 3), Padded(c.row3, width)) << c.topic;
    EXPECT_EQ(InsideRow(shown, w, 4), Padded(c.row4, width)) << c.topic;
    // The hardware cursor is 0-based and absolute.
    EXPECT_EQ(shown.cursorRow, w.y1 + c.cursorRow - 1) << c.topic;
    // Inside column 45 of topic 2 is screen column 14 + 45 = 59, or 58 from 0, hence the - 1; the
    // row is converted the same way.
    EXPECT_EQ(shown.cursorColumn, w.x1 + c.cursorColumn - 1) << c.topic;
  }
}

TEST(Help, ClosingRestoresTheScreenAndDiscardsTheKey) {
  for (std::string_view closingKey : {"Esc", "F1", "a", "Enter", "C-F1", "Down"}) {
    SCOPED_TRACE(std::string(closingKey));
    DialogSession s;
    const TextScreen before = s.p.console.screen();
    const TextWindow window = s.p.console.window();
    bool slotOpenWhileShown = false;
    // The slot is open only during the wait, so the hook records its state just before a key is
    // handed over. After Run it could only be seen closed.
    s.host.beforeKey = [&] { slotOpenWhileShown = s.p.windowSlots[window_slot::kHelp].IsOpen; };
    ASSERT_TRUE(
        s.Run(std::string(closingKey) + " Space", [](Program& p) { ShowHelp(p, 3, 64, 18); }));
    EXPECT_TRUE(slotOpenWhileShown);
    EXPECT_FALSE(s.p.windowSlots[window_slot::kHelp].IsOpen);
    EXPECT_EQ(s.p.console.screen().cells, before.cells);
    EXPECT_TRUE(s.p.console.screen().cursorVisible);
    // The text window must be put back as well as the cells, or later output would still be placed
    // inside the help rectangle.
    EXPECT_EQ(s.p.console.window().minColumn, window.minColumn);
    EXPECT_EQ(s.p.console.window().maxRow, window.maxRow);
    EXPECT_EQ(s.p.console.CursorColumn(), 7);
    EXPECT_EQ(s.p.console.CursorRow(), 3);
    // As with the registers window, the attribute expected after closing is that of the window's
    // inside, here 0x2F.
    EXPECT_EQ(s.p.console.TextAttribute(), 0x2F);
    EXPECT_TRUE(s.p.console.keys().Empty()) << "the closing key is gone";
    EXPECT_EQ(s.host.keysTyped(), 1u) << "the next key is still to come";
  }
}

TEST(Help, KeysTypedAheadAreDiscardedToo) {
  DialogSession s;
  // The bytes are in the buffer before the window opens, and more are waiting than one key needs.
  // The buffer must be empty afterwards, or the leftovers would act as commands on the main
  // screen.
  s.host.AddKeyBytes({'x', 0, 59, '1'});
  ASSERT_TRUE(s.Call([](Program& p) { ShowHelp(p, 1, 44, 9); }));
  EXPECT_TRUE(s.p.console.keys().Empty());
}

}  // namespace
}  // namespace k1804
