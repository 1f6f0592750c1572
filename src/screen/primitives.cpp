/*
 * Writes text, fills and frames straight into the cell array of the console, and saves and
 * restores the text window with its cells. Writes and fills first pass through one placement step,
 * which turns window positions into absolute cells and clips them; frames are built from fills.
 * The cursor does not move while cells are written. State and cells are saved apart, and a saved
 * area fits only the window it was taken from, so that window must be set before the cells are put
 * back.
 */
#include "screen/primitives.h"

namespace k1804 {
namespace {

// Places a run of count cells at (column, row) of the text window, clipped at
// its right edge; returns the first absolute cell and the clipped count.
struct CellRun {
  int column = 0, row = 0, count = 0;
};

CellRun PlaceCellRun(const Console& console, int column, int row, int count) {
  const TextWindow& w = console.window();
  // Window edges count from 0 and positions from 1: with minColumn 10, column 1 is cell 10.
  const int absColumn = w.minColumn + column - 1;
  const int absRow = w.minRow + row - 1;
  // Positions are 8-bit: column 0 wraps to 255 and so lies outside.
  if (column < 1 || row < 1 || absColumn > 255 || absRow > 255) return {};
  // The empty run has row 0 and count 0, so the callers can still refer to a line while their
  // loops write nothing.
  if (absColumn > w.maxColumn || absRow > w.maxRow || count <= 0) return {};
  // With maxColumn 49, a run of 5 from cell 48 is cut to 2; the rest is not carried to the next
  // row.
  return {absColumn, absRow, std::min(count, w.maxColumn - absColumn + 1)};
}

}  // namespace

void SetColors(Console& console, uint8_t foreground, uint8_t background) {
  console.SetTextColor(foreground);
  console.SetTextBackground(background);
}

void ShowCursor(Console& console) { console.SetCursorVisible(true); }

void HideCursor(Console& console) { console.SetCursorVisible(false); }

void WriteAt(Console& console, int column, int row, std::string_view text, uint8_t attribute) {
  const CellRun run = PlaceCellRun(console, column, row, static_cast<int>(text.size()));
  auto& line = console.screen().cells[run.row];
  for (int i = 0; i < run.count; ++i)
    line[run.column + i] = {static_cast<uint8_t>(text[i]), attribute};
}

void FillAt(Console& console, int column, int row, int count, uint8_t character,
            uint8_t attribute) {
  const CellRun run = PlaceCellRun(console, column, row, count);
  auto& line = console.screen().cells[run.row];
  for (int i = 0; i < run.count; ++i) line[run.column + i] = {character, attribute};
}

void DrawFrame(Console& console, int x1, int y1, int x2, int y2, const FrameSet& frame,
               uint16_t colors) {
  // Keeps only bits 4-6 of the current attribute. On background 0x10, colors 0x0F08 give light
  // 0x1F and dark 0x18.
  const uint8_t background = console.TextAttribute() & 0x70;
  const uint8_t light = static_cast<uint8_t>(background + (colors >> 8));
  const uint8_t dark = static_cast<uint8_t>(background + (colors & 0xFF));
  FillAt(console, x1, y1, 1, frame[0], light);
  FillAt(console, x1 + 1, y1, x2 - x1 - 1, frame[1], light);
  FillAt(console, x2, y1, 1, frame[2], dark);
  for (int r = y1 + 1; r < y2; ++r) {
    FillAt(console, x1, r, 1, frame[3], light);
    FillAt(console, x2, r, 1, frame[4], dark);
  }
  FillAt(console, x1, y2, 1, frame[5], light);
  FillAt(console, x1 + 1, y2, x2 - x1 - 1, frame[6], dark);
  FillAt(console, x2, y2, 1, frame[7], dark);
}

ScreenState SaveScreenState(const Console& console) {
  const TextWindow& w = console.window();
  return {w.minColumn,
          w.minRow,
          w.maxColumn,
          w.maxRow,
          static_cast<uint8_t>(console.CursorColumn()),
          static_cast<uint8_t>(console.CursorRow()),
          console.TextAttribute()};
}

void RestoreScreenState(Console& console, const ScreenState& state) {
  // The window is set before the cursor because cursor positions are relative to it.
  console.SetWindowDirect({state.minColumn, state.minRow, state.maxColumn, state.maxRow});
  console.MoveCursor(state.cursorColumn, state.cursorRow);
  console.SetTextAttribute(state.textAttribute);
}

void SaveWindowArea(const Console& console, WindowAreaBuffer& buffer) {
  const TextWindow& w = console.window();
  // Two bytes a cell: a window of 20 by 5 takes 200. The rectangle itself is not recorded here.
  buffer.resize(static_cast<size_t>(w.Width()) * w.Height() * 2);
  size_t pos = 0;
  for (int r = w.minRow; r <= w.maxRow; ++r)
    for (int c = w.minColumn; c <= w.maxColumn; ++c) {
      const Cell& cell = console.screen().at(c, r);
      buffer[pos++] = cell.character;
      buffer[pos++] = cell.attribute;
    }
}

void RestoreWindowArea(Console& console, const WindowAreaBuffer& buffer) {
  const TextWindow& w = console.window();
  size_t pos = 0;
  for (int r = w.minRow; r <= w.maxRow; ++r)
    for (int c = w.minColumn; c <= w.maxColumn; ++c) {
      if (pos + 2 > buffer.size()) return;  // a buffer of another rectangle
      console.screen().at(c, r) = {buffer[pos], buffer[pos + 1]};
      pos += 2;
    }
}

}  // namespace k1804
