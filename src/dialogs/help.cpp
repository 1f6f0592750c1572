/*
 * Shows a help page in a framed window near the middle of the screen until a key is pressed. The
 * texts are constant rows, one table per topic; kPages joins each table to its window size and to
 * the way its last row ends. A caller gives a topic number, the short ShowHelp looks up the size,
 * and the long one opens the window, has WriteHelpPage convert and write the rows, then closes the
 * window and restores the cursor. Topic numbers count from 1 and follow the order of kPages.
 */
#include "dialogs/help.h"

#include <span>
#include <string_view>

#include "dialogs/window_style.h"
#include "platform/cp866.h"
#include "screen/primitives.h"
#include "screen/windows.h"

namespace k1804 {
namespace {

// The pages as they have always been stored: a few letters that look Cyrillic
// are Latin (the A of "СA", the C that begins "Cоздает" and "Cохранить", the C
// and O of "CO" in the IF table), and the arrows are the PC glyphs 24 and 25.
// clang-format off
// Editor keys
constexpr std::string_view kTopic1[] = {
    "",
    "              КОМАНДЫ РЕДАКТОРА ",
    "",
    "  Home        - переход на первую позицию",
    "  End         - переход на последнюю позицию",
    "  PgUp        - переход на первую строку",
    "  PgDown      - переход на последнюю строку",
    "  Space,0,1   - ввод значений             ",
    "  Enter       - сохранение значений в памяти",
};
// Field BR
constexpr std::string_view kTopic2[] = {
    "",
    "                BR - адрес перехода              ",
    " В этом поле необходимо указать адрес, по которому",
    " должна перейти программа в следующем такте.",
};
// Field CA
constexpr std::string_view kTopic3[] = {
    "                 CA - управление выбора адреса:",
    " ┌───────────┬──────────────────┬───────────────────────────────┐",
    " │    СA     │     МНЕМОНИКА    │      Операция перехода        │",
    " ├────┬──────┼────────┬─────────┼───────────────────────────────┤",
    " │  0 │ 0000 │ CJ~Z   │ ~Z/BR   │ УП по значению BR, если Z=0   │",
    " │  1 │ 0001 │ J      │   /BR   │ БП по значению BR             │",
    " │  2 │ 0010 │ CONT   │   /*    │ БП по счетчику (C)            │",
    " │  3 │ 0011 │ JV     │   /AD   │ БП по внешнему адресу         │",
    " │  4 │ 0100 │ CJS~Z  │ ~Z/BR↓  │ УП к подпрограмме, если Z=0   │",
    " │  5 │ 0101 │ JS     │   /BR↓  │ БП к подпрограмме (пп)        │",
    " │  6 │ 0110 │ RTN    │   /ST↑  │ Возврат из пп                 │",
    " │  7 │ 0111 │ JST    │   /ST   │ БП по стеку (ST)              │",
    " │  8 │ 1000 │ LOOP~Z │ ~Z/ST/↑ │ УП по ST, если Z=0, иначе POP │",
    " │  9 │ 1001 │ PUSH   │   /↓    │ БП по счетчику (C) и PUSH     │",
    " │ 10 │ 1010 │ POP    │   /↑    │ БП по счетчику (C) и POP      │",
    " │ 11 │ 1011 │ LOOP~CY│ ~CY/ST/↑│ УП по ST, если CY=0, иначе POP│",
    " │ 12 │ 1100 │ CJ Z   │   Z/BR  │ УП по значению BR, если Z=1   │",
    " │ 13 │ 1101 │ CJ F3  │  F3/BR  │ УП по значению BR, если F3=1  │",
    " │ 14 │ 1110 │ CJ OVR │ OVR/BR  │ УП по значению BR, если OVR=1 │",
    " │ 15 │ 1111 │ CJ CY  │  CY/BR  │ УП по значению BR, если CY=1  │",
    " └────┴──────┴────────┴─────────┴───────────────────────────────┘",
};
// Field ID
constexpr std::string_view kTopic4[] = {
    "     ID - управление приемником :   ",
    " ┌──────────┬───────────────────┬───┐",
    " │    ID    │  РЗУ         Q    │ Y │",
    " ├────┬─────┼───────────────────┼───┤",
    " │  0 │ 000 │            Q:=F   │ F │",
    " │  1 │ 001 │   нет загрузки    │ F │",
    " │  2 │ 010 │ [B]:=F            │ A │",
    " │  3 │ 011 │ [B]:=F            │ F │",
    " │  4 │ 100 │ [B]:=F/2   Q:=Q/2 │ F │",
    " │  5 │ 101 │ [B]:=F/2          │ F │",
    " │  6 │ 110 │ [B]:=2F    Q:=2Q  │ F │",
    " │  7 │ 111 │ [B]:=2F           │ F │",
    " └────┴─────┴───────────────────┴───┘",
};
// Fields M1, M0
constexpr std::string_view kTopic5[] = {
    "                        M1, M0 - управление сдвигом:                ",
    " ┌─────┬──────────────────────┬──────────────────────┬──────────────────────┐",
    " │M1 M0│     СДВИГ ВПРАВО     │    СДВИГ ВЛЕВО       │      ОПЕРАЦИЯ        │",
    " ├─────┼──────────────────────┼──────────────────────┼──────────────────────┤",
    " │ 0 0 │ B[3]:=0    Q[3]:=0   │ B[0]:=0    Q[0]:=0   │ Ввод нуля            │",
    " │ 0 1 │ B[3]:=B[0] Q[3]:=Q[0]│ B[0]:=B[3] Q[0]:=Q[3]│ Циклический сдвиг    │",
    " │ 1 0 │ B[3]:=Q[0] Q[3]:=B[0]│ B[0]:=Q[3] Q[0]:=B[3]│ Цикл.сдв.двойной дл. │",
    " │ 1 1 │ B[3]:=F[3] Q[3]:=B[0]│ B[0]:=Q[3] Q[0]:=0   │ Арифм.сдв.двойной дл.│",
    " └─────┴──────────────────────┴──────────────────────┴──────────────────────┘",
};
// Field IS
constexpr std::string_view kTopic6[] = {
    " IS - выбор источника:",
    "  ┌──────────┬──────┐",
    "  │   IS     │ R  S │",
    "  ├────┬─────┼──────┤",
    "  │  0 │ 000 │ A  Q │",
    "  │  1 │ 001 │ A  B │",
    "  │  2 │ 010 │ 0  Q │",
    "  │  3 │ 011 │ 0  B │",
    "  │  4 │ 100 │ 0  A │",
    "  │  5 │ 101 │ D  A │",
    "  │  6 │ 110 │ D  Q │",
    "  │  7 │ 111 │ D  0 │",
    "  └────┴─────┴──────┘",
};
// Field IF
constexpr std::string_view kTopic7[] = {
    "    IF - функция АЛУ : ",
    " ┌──────────┬───────────┐",
    " │   IF     │  АЛУ      │",
    " ├────┬─────┼───────────┤",
    " │  0 │ 000 │ R + S + CO│",
    " │  1 │ 001 │~R + S + CO│",
    " │  2 │ 010 │ R +~S + CO│",
    " │  3 │ 011 │   R V S   │",
    " │  4 │ 100 │   R & S   │",
    " │  5 │ 101 │  ~R & S   │",
    " │  6 │ 110 │  R XOR S  │",
    " │  7 │ 111 │ ~R XOR S  │",
    " └────┴─────┴───────────┘",
};
// Field A
constexpr std::string_view kTopic8[] = {
    "",
    "                  A - адрес Rg(A)                ",
    " В этом поле указывается номер регистра источника.",
};
// Field B
constexpr std::string_view kTopic9[] = {
    "",
    "                  B - адрес Rg(B)                ",
    " В этом поле указывается номер регистра приемника.",
};
// Field D
constexpr std::string_view kTopic10[] = {
    "",
    "       D - входные данные      ",
    " В этом поле указывается число.",
};
// Function keys and menu
constexpr std::string_view kTopic11[] = {
    "                          МЕНЮ ПОЛЬЗОВАТЕЛЯ                ",
    "",
    " F1 (Помощь) - Вывод на экран подсказки по каждому полю микрокоманды",
    " F2 (Сохранить) - Запись микропрограммы в файл без запроса имени",
    " F3 (Открыть) - Прочитать файл и записать микропрограмму в память",
    " F4 (Сброс данных) - Позволяет начать микропрограмму с начала",
    " F5 (Режим) - Переключение режимов (пошаговый или автоматический)",
    " F6 (Пуск) - Выполнение микропрограммы",
    " F7 (Структура) - Cоздает два экрана для структурных схем СМП и СУА",
    "    и осуществляет переключение между ними",
    " F8 (Регистры) - Вывод на экран содержимого регистров R0..R15 и Q",
    " F9 (Меню) - Вызов меню. Позволяет вызвать следующие пункты:",
    "  ■ (Внешний адрес) - Установить начальный адрес микропрограммы",
    "  ■ (Подсказка) - Вывод на экран этого окна   ",
    "  ■ (Сброс данных) - функция аналогична нажатию клавиши F4 ",
    "  ■ (Очистить) - Установить начальные значения для всех переменных и",
    "    памяти и очистить экран для ввода новой микропрограммы",
    "  ■ (Регистры) - функция аналогична нажатию клавиши F8 ",
    "  ■ (Сохранить как) - Cохранить данные в файле под другим именем",
    " F10 (Выход) - выход из программы ",
    " Ctrl-F1 - вызов подсказки по командам редактора    ",
};
// clang-format on

struct HelpPage {
  std::span<const std::string_view> rows;
  // A line end after the bottom row of a window would scroll it and push the heading out, so the
  // pages that reach the bottom need false here.
  bool lastRowEndsLine;  // false: the page fills its window, no scrolling
  // Not the final size: ShowHelp halves width + 2 and height + 2 and adds a margin, so 64 by 18
  // gives a frame of 68 by 23 cells.
  int width, height;     // what the window is sized from
};

// The position in this table is the topic number less one: kHelpEditorKeys is 1, kHelpOverview is
// 11, and ContextHelpFor in the editor returns 2 to 10 for the fields. A page put in the middle
// shifts the topics after it, so those numbers must move with it.
constexpr HelpPage kPages[] = {
    {kTopic1, true, 44, 9},   {kTopic2, false, 50, 2},   {kTopic3, false, 64, 18},
    {kTopic4, false, 36, 10}, {kTopic5, false, 77, 6},   {kTopic6, false, 22, 10},
    {kTopic7, false, 25, 10}, {kTopic8, true, 50, 2},    {kTopic9, true, 50, 2},
    {kTopic10, true, 30, 2},  {kTopic11, false, 68, 19},
};

void WriteHelpPage(Console& console, int topic) {
  // The long ShowHelp hands its topic on unchecked, so this test is what keeps kPages[topic - 1]
  // inside the table; for topic 0 or 12 nothing is written.
  if (topic < 1 || topic > static_cast<int>(std::size(kPages))) return;
  const HelpPage& page = kPages[topic - 1];
  for (size_t i = 0; i < page.rows.size(); ++i) {
    // In UTF-8 a Cyrillic letter takes two bytes and a frame character three; after conversion
    // each is a single byte for one screen cell, and the columns of the tables line up.
    const std::string text = Cp866(page.rows[i]);
    // The last row of a full page goes out without a line end. Topic 3 has 21 rows for the 21
    // inside a 23-row frame: a line end after row 21 would scroll its heading away.
    if (i + 1 == page.rows.size() && !page.lastRowEndsLine) {
      console.WriteText(text);
    } else {
      console.WriteLine(text);
    }
  }
  console.WaitForKey();
}

}  // namespace

// Looks up the size that belongs to the topic and leaves the rest to the longer form. A topic
// outside 1 to 11 opens no window and waits for no key.
void ShowHelp(Program& p, int topic) {
  if (topic < 1 || topic > static_cast<int>(std::size(kPages))) return;
  const HelpPage& page = kPages[topic - 1];
  ShowHelp(p, topic, page.width, page.height);
}

// Opens the window with the size given here, not the one in kPages, so the caller must leave room
// for the topic's rows. No colors are set back at the end; the editor loop sets its own after the
// call.
void ShowHelp(Program& p, int topic, int width, int height) {
  static const std::string title = Cp866(" ПОДСКАЗКА ");
  Console& console = p.console;
  SetColors(console, color::White, color::LightGreen);
  // Integer halves: width 77 gives 39 and height 19 gives 10, so an odd size loses its half cell
  // here.
  const int hw = (width + 2) / 2;
  const int hh = (height + 2) / 2;
  const int midColumn = console.window().maxColumn / 2;
  const int midRow = console.window().maxRow / 2;
  // For topic 1 (44 by 9) the halves are 23 and 5: columns run from midColumn - 22 to midColumn +
  // 25 and rows from midRow - 5 to midRow + 7, which is 48 by 13 with the frame.
  OpenWindow(console, midColumn + 1 - hw, midRow - hh, midColumn + 2 + hw, midRow + 2 + hh, title,
             kTitleAttribute, kFrameAttribute, kDoubleFrame, p.windowSlots[window_slot::kHelp]);
  HideCursor(console);
  WriteHelpPage(console, topic);
  console.WaitForKey();
  CloseWindow(console, p.windowSlots[window_slot::kHelp]);
  ShowCursor(console);
  // Keys still queued are dropped, so that they do not reach the editor as input.
  FlushKeyboard(console);
}

}  // namespace k1804
