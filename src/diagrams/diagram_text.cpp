#include "diagrams/diagram_text.h"

#include <algorithm>

namespace k1804 {
namespace {

namespace box {
constexpr uint8_t Horizontal = 196, Vertical = 179, DownRight = 218, DownLeft = 191, UpRight = 192,
                  UpLeft = 217;
}
constexpr uint8_t kBusVertical = 186, kBusHorizontal = 205, kLine = 196;

// How firmly a cell holds its place when the condensed layout folds rows
// together: a vertical run gives way to anything, the plain run of a line to
// a label; a block's top or bottom edge is drawn only where a row is left
// for it.
enum class Weight : uint8_t { Free, VerticalRun, Edge, Line, Fixed };

// The screen furniture spans the whole width: the frame around the diagram
// and the bar of the key line.
bool IsFurniture(const DrawnRectangle& r) { return r.x1 == 0 && r.x2 == kGraphicsWidth - 1; }

bool IsPlainLine(uint8_t c) { return c == kBusVertical || c == kBusHorizontal || c == kLine; }

// Letters, digits and the signs of names and values.
bool IsLabel(uint8_t c) {
  return (c > ' ' && c < 127) || (c >= 128 && c < 176) || (c >= 224 && c < 242);
}

bool IsArrowhead(uint8_t c) { return c == 16 || c == 17 || c == 30 || c == 31; }
bool IsCorner(uint8_t c) {
  return c == 201 || c == 187 || c == 200 || c == 188 || c == 204 || c == 185 || c == 202;
}

Weight WeightOf(uint8_t c) {
  if (c == kBusVertical) return Weight::VerticalRun;
  if (c == kBusHorizontal || c == kLine) return Weight::Line;
  return Weight::Fixed;
}

// The cell a pixel position falls in, to the nearest cell.
int CellOf(int pixel) { return (pixel + 4) / 8; }

struct Grid {
  DiagramText text;
  std::vector<Weight> weights;

  explicit Grid(int rows) {
    text.columns = kDiagramTextColumns;
    text.rows = rows;
    text.cells.assign(static_cast<size_t>(text.columns * rows), TextCell{});
    weights.assign(text.cells.size(), Weight::Free);
  }
  Weight& weight(int column, int row) {
    return weights[static_cast<size_t>(row * text.columns + column)];
  }
  bool Inside(int column, int row) const {
    return column >= 0 && row >= 0 && column < text.columns && row < text.rows;
  }
  void Put(int column, int row, uint8_t character, uint8_t color, Weight w) {
    if (!Inside(column, row)) return;
    text.at(column, row) = {character, color};
    weight(column, row) = w;
  }
};

void Outline(Grid& grid, int left, int top, int right, int bottom, uint8_t color,
             bool edges = true) {
  for (int r = top + 1; r < bottom; ++r) {
    grid.Put(left, r, box::Vertical, color, Weight::VerticalRun);
    grid.Put(right, r, box::Vertical, color, Weight::VerticalRun);
  }
  if (!edges) return;
  for (int c = left + 1; c < right; ++c) {
    grid.Put(c, top, box::Horizontal, color, Weight::Edge);
    grid.Put(c, bottom, box::Horizontal, color, Weight::Edge);
  }
  grid.Put(left, top, box::DownRight, color, Weight::Edge);
  grid.Put(right, top, box::DownLeft, color, Weight::Edge);
  grid.Put(left, bottom, box::UpRight, color, Weight::Edge);
  grid.Put(right, bottom, box::UpLeft, color, Weight::Edge);
}

// The glyphs of the title (above the frame) and of the key line (below it).
bool InTitle(const DrawnGlyph& g) { return g.y < 12; }
bool InKeyLine(const DrawnGlyph& g) { return g.y > 467; }

// The diagram on the 80x60 grid; with furniture, the frame and the title and
// key line rows as on the screen.
Grid PlaceOnGrid(const DrawingList& drawing, bool furniture, bool edges) {
  Grid grid(kFullDiagramRows);
  const int last = kFullDiagramRows - 1;
  for (const DrawnRectangle& r : drawing.rectangles) {
    if (IsFurniture(r)) {
      // The frame; the key line's bar is its last row.
      if (furniture && r.y1 < 16) Outline(grid, 0, 1, kDiagramTextColumns - 1, last - 1, r.color);
      continue;
    }
    Outline(grid, CellOf(r.x1), CellOf(r.y1), std::min(CellOf(r.x2), kDiagramTextColumns - 1),
            std::min(CellOf(r.y2), last), r.color, edges);
  }
  for (const DrawnGlyph& g : drawing.glyphs) {
    if (!furniture && (InTitle(g) || InKeyLine(g))) continue;
    const int column = CellOf(g.x);
    const int row = InTitle(g) ? 0 : InKeyLine(g) ? last : std::clamp(CellOf(g.y), 1, last - 1);
    if (!grid.Inside(column, row)) continue;
    // Where a bus meets a corner or a junction in one cell, the junction stays.
    const Weight here = grid.weight(column, row);
    if (IsPlainLine(g.character) && here == Weight::Fixed) continue;
    grid.Put(column, row, g.character, g.color, WeightOf(g.character));
  }
  return grid;
}

// How far the condensed layout may go to fit: first only rows that share no
// cell are folded together; then an arrowhead may take the place of the
// corner where its bus turns into it; then a label may stand on a line.
enum class Folding { Strict, ArrowsOnCorners, LabelsOnLines, NamesMoved };

bool Clash(Weight a, uint8_t ca, Weight b, uint8_t cb, Folding folding) {
  if (a == Weight::VerticalRun || b == Weight::VerticalRun || a == Weight::Free ||
      b == Weight::Free)
    return false;
  if (a == Weight::Fixed && b == Weight::Fixed)
    return folding == Folding::Strict || !(IsArrowhead(cb) && IsCorner(ca));
  if (a == Weight::Line && b == Weight::Line) return true;
  // An arrowhead or a value may stand on a block's edge, as on the screen.
  if (a == Weight::Edge || b == Weight::Edge)
    return a == b ? ca != cb : a != Weight::Fixed && b != Weight::Fixed;
  return folding < Folding::LabelsOnLines || !IsLabel(a == Weight::Fixed ? ca : cb);
}

// Source rows folded one after another into as few rows as they allow: a
// row joins the row above when no two cells of them clash. rowOf tells for
// each source row which folded row took it (-1: the row was empty).
struct Folded {
  std::vector<std::vector<TextCell>> cells;
  std::vector<std::vector<Weight>> weights;
  std::vector<int> rowOf;
};

struct FoldedRow {
  std::vector<TextCell> cells;
  std::vector<Weight> weights;
  std::vector<bool> labelOnLine;
  std::vector<int> source;  // the source row of each cell, -1: empty
};

bool IsLineOrArrow(uint8_t c) { return IsPlainLine(c) || IsArrowhead(c) || c == 196; }

// A name stands above its own line (CY, OVR, F3, Z …): set beside the line
// or arrowhead of a row above it, it would read as that one's name.
bool NamesApart(const FoldedRow& row) {
  const int columns = static_cast<int>(row.cells.size());
  for (int c = 0; c < columns; ++c) {
    if (row.weights[static_cast<size_t>(c)] != Weight::Fixed ||
        !IsLabel(row.cells[static_cast<size_t>(c)].character))
      continue;
    if (row.labelOnLine[static_cast<size_t>(c)]) continue;  // written into a line: its name
    for (int d : {-2, -1, 1, 2}) {
      const int n = c + d;
      if (n < 0 || n >= columns) continue;
      const size_t i = static_cast<size_t>(n);
      if (row.source[i] >= 0 && row.source[i] < row.source[static_cast<size_t>(c)] &&
          row.weights[i] != Weight::VerticalRun && IsLineOrArrow(row.cells[i].character))
        return false;
    }
  }
  return true;
}

// A label stands on a line only with the line going on at one of its ends.
bool LabelsInsideLines(const FoldedRow& row) {
  const int columns = static_cast<int>(row.cells.size());
  for (int c = 0; c < columns; ++c) {
    if (!row.labelOnLine[static_cast<size_t>(c)]) continue;
    int left = c, right = c;
    while (left > 0 && row.weights[static_cast<size_t>(left)] == Weight::Fixed &&
           IsLabel(row.cells[static_cast<size_t>(left)].character))
      --left;
    while (right < columns - 1 && row.weights[static_cast<size_t>(right)] == Weight::Fixed &&
           IsLabel(row.cells[static_cast<size_t>(right)].character))
      ++right;
    if (row.weights[static_cast<size_t>(left)] != Weight::Line &&
        row.weights[static_cast<size_t>(right)] != Weight::Line)
      return false;
  }
  return true;
}

// The row above with the source row folded in, or false when they clash.
bool FoldInto(FoldedRow& row, Grid& grid, int source, Folding folding) {
  for (int c = 0; c < grid.text.columns; ++c) {
    const size_t i = static_cast<size_t>(c);
    const Weight w = grid.weight(c, source), was = row.weights[i];
    const uint8_t character = grid.text.at(c, source).character;
    if (Clash(was, row.cells[i].character, w, character, folding)) return false;
    const bool arrowOverCorner = w == Weight::Fixed && was == Weight::Fixed;
    if (was == Weight::Line && w == Weight::Fixed) row.labelOnLine[i] = true;
    if (was == Weight::Fixed && w == Weight::Line) {
      row.labelOnLine[i] = true;
      continue;
    }
    if (w > was || arrowOverCorner || (w == was && w != Weight::Free)) {
      row.cells[i] = grid.text.at(c, source);
      row.weights[i] = w;
      row.source[i] = source;
    }
  }
  return LabelsInsideLines(row) && NamesApart(row);
}

// A row of names only (CY, OVR, IS, PR3 …) belongs to what lies below it:
// it never folds into the row above.
bool NamesOnly(Grid& grid, int row) {
  bool any = false;
  for (int c = 0; c < grid.text.columns; ++c) {
    const Weight w = grid.weight(c, row);
    if (w == Weight::Free || w == Weight::VerticalRun || w == Weight::Edge) continue;
    const uint8_t character = grid.text.at(c, row).character;
    // A bracket opens a value, which stays where it is.
    if (w != Weight::Fixed || !IsLabel(character) || character == '[') return false;
    any = true;
  }
  return any;
}

// The next row below that holds anything, or -1.
int NextRowInUse(Grid& grid, int row) {
  for (int r = row + 1; r < grid.text.rows; ++r)
    for (int c = 0; c < grid.text.columns; ++c)
      if (grid.weight(c, r) != Weight::Free) return r;
  return -1;
}

bool FreeFor(Grid& grid, int column, int row, bool lineWill) {
  if (column < 0 || column >= grid.text.columns) return false;
  const Weight w = grid.weight(column, row);
  return w == Weight::Free || w == Weight::VerticalRun || (lineWill && w == Weight::Line);
}

// A name that stands over its line's value (C0 over "─[0]──", OVR over the
// arrowhead) moves along its row by a few cells, to where it can share the
// line's row.
void MoveNamesBesideLines(Grid& grid) {
  for (int row = 0; row < grid.text.rows; ++row) {
    if (!NamesOnly(grid, row)) continue;
    const int below = NextRowInUse(grid, row);
    if (below < 0) continue;
    for (int c = 0; c < grid.text.columns;) {
      if (grid.weight(c, row) != Weight::Fixed) {
        ++c;
        continue;
      }
      int end = c;
      while (end + 1 < grid.text.columns && grid.weight(end + 1, row) == Weight::Fixed) ++end;
      auto fits = [&](int shift) {
        for (int k = c; k <= end; ++k) {
          const bool own = k + shift >= c && k + shift <= end;
          if (!own && !FreeFor(grid, k + shift, row, false)) return false;
          if (!FreeFor(grid, k + shift, below, false)) return false;
        }
        return true;
      };
      int chosen = 0;
      if (!fits(0))
        for (int shift : {-1, 1, -2, 2, -3, 3, -4, 4, -5, 5, -6, 6})
          if (fits(shift)) {
            chosen = shift;
            break;
          }
      if (chosen != 0) {
        std::vector<TextCell> name;
        for (int k = c; k <= end; ++k) {
          name.push_back(grid.text.at(k, row));
          grid.Put(k, row, ' ', 0, Weight::Free);
        }
        for (int k = c; k <= end; ++k)
          grid.Put(k + chosen, row, name[static_cast<size_t>(k - c)].character,
                   name[static_cast<size_t>(k - c)].color, Weight::Fixed);
      }
      c = end + 1 + std::max(chosen, 0);
    }
  }
}

Folded Fold(Grid& grid, Folding folding) {
  Folded out;
  const int columns = grid.text.columns;
  out.rowOf.assign(static_cast<size_t>(grid.text.rows), -1);
  const FoldedRow empty{std::vector<TextCell>(static_cast<size_t>(columns)),
                        std::vector<Weight>(static_cast<size_t>(columns), Weight::Free),
                        std::vector<bool>(static_cast<size_t>(columns), false),
                        std::vector<int>(static_cast<size_t>(columns), -1)};
  FoldedRow current = empty;
  bool started = false;
  for (int row = 0; row < grid.text.rows; ++row) {
    bool blank = true;
    for (int c = 0; c < columns; ++c) blank = blank && grid.weight(c, row) == Weight::Free;
    if (blank) continue;
    FoldedRow joined = current;
    if (!started || !FoldInto(joined, grid, row, folding)) {
      if (started) {
        out.cells.push_back(current.cells);
        out.weights.push_back(current.weights);
      }
      joined = empty;
      FoldInto(joined, grid, row, folding);
      started = true;
    }
    current = std::move(joined);
    out.rowOf[static_cast<size_t>(row)] = static_cast<int>(out.cells.size());
  }
  if (started) {
    out.cells.push_back(current.cells);
    out.weights.push_back(current.weights);
  }
  return out;
}

// A block's top or bottom edge goes where a folded row lies between the block
// and what is outside it; it fills only the empty cells and the vertical runs
// there, so an arrowhead or a value on the edge stays.
void DrawEdge(Folded& folded, int row, int left, int right, uint8_t leftCorner, uint8_t rightCorner,
              uint8_t color) {
  right = std::min(right, kDiagramTextColumns - 1);
  const std::vector<Weight>& weights = folded.weights[static_cast<size_t>(row)];
  // Not along a line: the edge would read as part of it.
  for (int c = left; c <= right; ++c)
    if (weights[static_cast<size_t>(c)] == Weight::Line) return;
  for (int c = left; c <= right; ++c) {
    Weight& w = folded.weights[static_cast<size_t>(row)][static_cast<size_t>(c)];
    if (w != Weight::Free && w != Weight::VerticalRun) continue;
    const uint8_t glyph = c == left ? leftCorner : c == right ? rightCorner : box::Horizontal;
    folded.cells[static_cast<size_t>(row)][static_cast<size_t>(c)] = {glyph, color};
    w = Weight::Edge;
  }
}

void DrawEdges(Folded& folded, const DrawingList& drawing) {
  for (const DrawnRectangle& r : drawing.rectangles) {
    if (IsFurniture(r)) continue;
    const int top = CellOf(r.y1), bottom = std::min(CellOf(r.y2), kFullDiagramRows - 1);
    int firstInside = -1, lastInside = -1;
    for (int row = top + 1; row < bottom; ++row) {
      const int folded_row = folded.rowOf[static_cast<size_t>(row)];
      if (folded_row < 0) continue;
      if (firstInside < 0) firstInside = folded_row;
      lastInside = folded_row;
    }
    if (firstInside < 0) continue;
    const int left = CellOf(r.x1), right = CellOf(r.x2);
    const int above = folded.rowOf[static_cast<size_t>(top)];
    const int below = folded.rowOf[static_cast<size_t>(bottom)];
    if (above >= 0 && above < firstInside)
      DrawEdge(folded, above, left, right, box::DownRight, box::DownLeft, r.color);
    if (below > lastInside)
      DrawEdge(folded, below, left, right, box::UpRight, box::UpLeft, r.color);
  }
}

// Condensed: the folded rows between the title and the key line. When they
// take the title's row as well, the title goes to the right of the lowest
// folded row that has room for it.
DiagramText Condensed(const DrawingList& drawing) {
  const int room = kCondensedDiagramRows - 1;
  Grid grid = PlaceOnGrid(drawing, false, true);
  Folded folded = Fold(grid, Folding::Strict);
  if (static_cast<int>(folded.cells.size()) > room - 1) {
    // The blocks' edges only where rows are left for them.
    grid = PlaceOnGrid(drawing, false, false);
    for (Folding folding :
         {Folding::ArrowsOnCorners, Folding::LabelsOnLines, Folding::NamesMoved}) {
      if (folding == Folding::NamesMoved) MoveNamesBesideLines(grid);
      folded = Fold(grid, folding);
      if (static_cast<int>(folded.cells.size()) <= room - 1) break;
    }
    DrawEdges(folded, drawing);
  }
  DiagramText text;
  text.columns = kDiagramTextColumns;
  text.rows = kCondensedDiagramRows;
  text.cells.assign(static_cast<size_t>(text.columns * text.rows), TextCell{});
  const int folds = static_cast<int>(folded.cells.size());
  const bool titleInside = folds > room - 1;
  const int rowsFree = titleInside ? room : room - 1;
  const int used = std::min(rowsFree, folds);
  const int top = (titleInside ? 0 : 1) + (rowsFree - used) / 2;
  for (int r = 0; r < used; ++r)
    for (int c = 0; c < text.columns; ++c)
      text.at(c, top + r) = folded.cells[static_cast<size_t>(r)][static_cast<size_t>(c)];

  std::vector<DrawnGlyph> title;
  for (const DrawnGlyph& g : drawing.glyphs) {
    if (InTitle(g)) title.push_back(g);
    const int column = CellOf(g.x);
    if (InKeyLine(g) && column < text.columns)
      text.at(column, text.rows - 1) = {g.character, g.color};
  }
  if (title.empty()) return text;
  int titleRow = 0, shift = 0;
  if (titleInside) {
    const int first = CellOf(title.front().x), length = CellOf(title.back().x) - first + 1;
    shift = text.columns - 1 - length - first;  // one blank at the right
    titleRow = -1;
    for (int r = used - 1; r >= 0 && titleRow < 0; --r) {
      bool free = true;
      for (int c = text.columns - 3 - length; c < text.columns && free; ++c)
        free = text.at(c, top + r).character == ' ';
      if (free) titleRow = top + r;
    }
    if (titleRow < 0) return text;
  }
  for (const DrawnGlyph& g : title) {
    const int column = CellOf(g.x) + shift;
    if (column >= 0 && column < text.columns) text.at(column, titleRow) = {g.character, g.color};
  }
  return text;
}

}  // namespace

DiagramText DrawDiagramAsText(const DrawingList& drawing, int terminalRows) {
  if (terminalRows >= kFullDiagramRows) return PlaceOnGrid(drawing, true, true).text;
  return Condensed(drawing);
}

}  // namespace k1804
