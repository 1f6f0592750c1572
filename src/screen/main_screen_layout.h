#pragma once
// Where the fields of the main screen are, in one place. Positions are
// 1-based columns and rows of the whole 80x25 screen, as MoveCursor takes
// them while the text window is the whole screen (the cell array of
// TextScreen is 0-based: cell (column - 1, row - 1)).
//
//   row  1          title
//   rows 2-24       the grid box (columns 1-55) and the panels (56-80)
//   row  3          FILE: name                          kFileName
//   row  6          Mode: automatic / step              kRunMode
//   row  9          Start address: dddd                 kStartAddressDigits
//   rows 8-23       addresses 0-15 of the grid          kGridTop + address
//   rows 12-17      MicroCounter, Y, flags, latch, shift lines, YLatch
//   row 23          the run status                      kStatusLine
//   row 25          function-key bar
namespace k1804::layout {

struct Position {
  int column;
  int row;
};

// The grid: the row of address a is kGridTop + a; the cell k of a row is at
// column kGridLeft + CellOffset(k); the current-address marker stands two
// columns left of kGridLeft. EditorState's GridLeft and GridTop start here.
constexpr int kGridLeft = 13;
constexpr int kGridTop = 8;
constexpr int kMarkerOffset = -2;  // from GridLeft
// The breakpoint mark stands in the blank second column of a grid line, left
// of the address.
constexpr int kBreakpointOffset = -11;  // from GridLeft: column 2

constexpr Position kFileName{kGridLeft + 51, kGridTop - 5};  // (64, 3), 16 cells
constexpr Position kRunMode{kGridLeft + 52, kGridTop - 2};   // (65, 6), 15 cells
constexpr Position kStartAddressCaption{58, 9};              // "Начальный адрес: "
constexpr Position kStartAddressDigits{kGridLeft + 62, kGridTop + 1};  // (75, 9), 4 digits

// The six panels of four digits, one row each from kPanels.row on.
constexpr Position kPanels{58, 12};
enum PanelRow : int {
  PanelMicroCounter,
  PanelY,
  PanelFlags,
  PanelLatch,
  PanelShiftLines,
  PanelYLatch
};
constexpr Position PanelDigits(PanelRow panel) { return {kPanels.column, kPanels.row + panel}; }

constexpr Position kStatusLine{58, 23};  // 20 cells
constexpr int kStatusWidth = 20;

}  // namespace k1804::layout
