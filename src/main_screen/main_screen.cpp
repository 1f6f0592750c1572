/*
 * Builds the main screen in the console: the title and key bar on their own, the body as captions,
 * grid rows, panels and then frames. The body's text writers share the console's cursor and
 * colors, so their order counts. The body also records where the grid stands, which the row
 * drawing in grid.cpp reads later. A separate pair of functions makes the closing notice and puts
 * it on a cleared screen.
 */
#include "main_screen/main_screen.h"

#include <array>

#include "platform/cp866.h"
#include "screen/main_screen_layout.h"
#include "screen/primitives.h"

namespace k1804 {
namespace {

constexpr uint16_t kRaisedFrame = 0x0F00;  // white top and left, black bottom and right

struct FrameBox {
  int x1, y1, x2, y2;
};
// The first box holds the grid and ends at column 55; the other five stand beside it in columns 56
// to 80, with rows 19 to 21 left unframed.
constexpr std::array<FrameBox, 6> kFrames = {{{1, 2, 55, 24},
                                              {56, 2, 80, 4},
                                              {56, 5, 80, 7},
                                              {56, 8, 80, 10},
                                              {56, 11, 80, 18},
                                              {56, 22, 80, 24}}};

std::string CaptionRow7() {
  std::string row = Cp866(
      "├───────────┼─────────────────────────────────────────┤└───────────────────────┘");
  // Cp866 makes one byte of each character, so column - 1 is the index; in UTF-8 a line character
  // takes three bytes. The three columns stand above cells 8, 12 and 16, under the captions M1, M0
  // and C0.
  for (int column : {25, 30, 35}) row[column - 1] = 31;
  return row;
}

void WriteCaptions(Program& p) {
  const std::array<std::string, 5> rows = {
      Cp866("│ вес битов │ 8421 8421 8421 8421 8421 8421 8421 8421 ││ ФАЙЛ: noname00.k04    │"),
      Cp866("├───────────┼─────────────────────────────────────────┤└───────────────────────┘"),
      Cp866("│ значения  │  BR   CA   ID   IS   IF   A    B    D   │┌───────────────────────┐"),
      Cp866("│   бит     │           M1   M0   C0                  ││ Режим: автоматический │"),
      CaptionRow7()};
  // Each row is 80 characters long, so in a full-width window the cursor wraps to the next row by
  // itself. After rows 3 to 7 it rests at column 1 of row 8, where WriteGridRows starts without
  // moving it.
  p.console.MoveCursor(1, 3);
  for (const std::string& row : rows) p.console.WriteText(row);
}

void WriteGridRows(Program& p) {
  static const std::string left = Cp866("│ ");
  static const std::string right = Cp866("  │ 0000 0000 0000 0000 0000 0000 0000 0000 │");
  for (int r = 0; r < 16; ++r) {
    p.console.WriteText(left);
    p.console.WriteNumber(static_cast<unsigned>(r), 2);
    p.console.WriteText("  ");
    p.console.WriteText(ToBinaryText(r, 4));
    p.console.WriteLine(right);
  }
}

void WritePanels(Program& p) {
  p.console.MoveCursor(layout::kStartAddressCaption.column, layout::kStartAddressCaption.row);
  p.console.WriteText(Cp866("Начальный адрес: 0000"));
  const std::array<const char*, 6> panels = {"0000  A3  A2  A1  A0 ", "0000  Y3  Y2  Y1  Y0 ",
                                             "0000  CY  OVR F3  Z  ", "0000  cy  ovr f3  z  ",
                                             "0000  PQ3 PQ0 PR3 PR0", "0000  y3  y2  y1  y0 "};
  for (int i = 0; i < 6; ++i) {
    p.console.MoveCursor(layout::kPanels.column, layout::kPanels.row + i);
    p.console.WriteText(panels[i]);
  }
}

}  // namespace

void DrawTitleAndKeyBar(Program& p) {
  Console& console = p.console;
  WriteAt(console, 1, 1,
          Cp866("                      Микропроцессорный комплекс К1804                          "),
          79);
  WriteAt(console, 1, 25,
          Cp866("F1:помощь F2:сохран. F3:открыть F5:режим F6:пуск F7:структура F9:меню F10:выход "),
          127);
  // Writes the key names again over the bar in another attribute. Each column must match the bar
  // text: the F1 entry and its space fill ten cells, so F2 stands at 11. A change of wording there
  // shifts the columns here.
  const std::array<std::pair<int, const char*>, 8> keyNames = {{{1, "F1"},
                                                                {11, "F2"},
                                                                {22, "F3"},
                                                                {33, "F5"},
                                                                {42, "F6"},
                                                                {50, "F7"},
                                                                {63, "F9"},
                                                                {71, "F10"}}};
  for (const auto& [column, name] : keyNames) WriteAt(console, column, 25, name, 112);
}

void DrawMainScreenBody(Program& p) {
  // The caption, grid and panel writers set no colors themselves and take these.
  SetColors(p.console, color::White, p.editor.ScreenBackground);
  WriteCaptions(p);
  WriteGridRows(p);
  WritePanels(p);
  for (const FrameBox& f : kFrames)
    DrawFrame(p.console, f.x1, f.y1, f.x2, f.y2, FrameSingle, kRaisedFrame);
  // DrawRowBits, DrawCurrentRow and DrawBreakpointMark place their output from these two, so they
  // need them set first.
  p.editor.GridLeft = layout::kGridLeft;
  p.editor.GridTop = layout::kGridTop;
}

// K1804_RELEASE: the project's version in CMake, major.minor ("1.41").
std::string ReleaseNotice() {
  // The cut comes after the conversion, so 80 counts screen cells and not UTF-8 bytes.
  return Cp866("   Release " K1804_RELEASE
               "   Микропроцессорный комплекс К1804 - учебный симулятор")
      .substr(0, 80);
}

void ShowReleaseNotice(Program& p) {
  // Setting the text mode again clears the screen and restores the normal
  // attribute and cursor.
  p.console.SetTextWindow(1, 1, kScreenColumns, kScreenRows);
  // ClearTextWindow fills with the current attribute, so this has to come before it.
  p.console.SetTextAttribute(0x07);
  p.console.ClearTextWindow();
  ShowCursor(p.console);
  // The background goes in the high four bits, white (15) in the low ones: background 1 gives 31.
  WriteAt(p.console, 1, 25, ReleaseNotice(),
          static_cast<uint8_t>(p.editor.ScreenBackground * 16 + 15));
}

}  // namespace k1804
