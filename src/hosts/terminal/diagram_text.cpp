/*
 * Turns a drawing recorded in pixels into a grid of text cells. DrawDiagramAsText tells the
 * diagram by its title and picks a layout by the terminal's height; DrawLayout then takes frames,
 * lines and labels from the layout, and the changing characters and colours from the drawing's
 * glyphs, looked up by pixel position. A drawing with neither title goes through DrawPlain, glyph
 * by glyph. Both paint on a Canvas where a later Put replaces an earlier one, so the drawing order
 * decides what stays visible.
 */
#include "hosts/terminal/diagram_text.h"

#include <map>
#include <string>
#include <utility>

#include "hosts/terminal/diagram_text_layout.h"
#include "platform/box_glyphs.h"
#include "platform/cp866.h"

namespace k1804 {
namespace {

using namespace text_diagram;

// The diagram area's top-left corner on the screen: the picture's code
// places its glyphs relative to it.
constexpr int kAreaLeft = 1, kAreaTop = 13;
// The title lies above the frame, the key line below it.
bool InTitle(const DrawnGlyph& g) { return g.y < 12; }
bool InKeyLine(const DrawnGlyph& g) { return g.y > 467; }
// A rectangle across the picture's whole width is the frame, not a block.
bool IsFurniture(const DrawnRectangle& r) { return r.x1 == 0 && r.x2 == kGraphicsWidth - 1; }

// Which way a line leaves a cell.
using box::Down, box::Left, box::Right, box::Up;

// Double lines for the buses, single ones for the control lines.
uint8_t LineGlyph(uint8_t sides, LineKind kind) {
  return box::Joining(sides, kind == LineKind::Bus ? box::Weight::Double : box::Weight::Single);
}

constexpr uint8_t kRightHead = 16, kLeftHead = 17, kUpHead = 30, kDownHead = 31;

// Only the direction counts, so the points need not be neighbours. A difference in columns decides
// before one in rows.
uint8_t HeadGlyph(Point from, Point to) {
  if (to.column > from.column) return kRightHead;
  if (to.column < from.column) return kLeftHead;
  return to.row > from.row ? kDownHead : kUpHead;
}

// The picture's glyphs by their top-left pixel.
class PictureGlyphs {
 public:
  explicit PictureGlyphs(const DrawingList& drawing) {
    for (const DrawnGlyph& g : drawing.glyphs) byPlace_[{g.x, g.y}] = g;
  }
  // Glyph k of the run, or none.
  const DrawnGlyph* At(const PictureRun& run, int k) const {
    // run.x is the middle of the text, at 8 pixels a character: with x 100, length 5 and from 0,
    // glyph 2 is sought at 1 + 100 - 20 + 16 = 97. The match must be exact to the pixel.
    const int left = kAreaLeft + run.x - 4 * run.textLength + 8 * (run.from + k);
    const auto found = byPlace_.find({left, kAreaTop + run.y});
    return found == byPlace_.end() ? nullptr : &found->second;
  }

 private:
  std::map<std::pair<int, int>, DrawnGlyph> byPlace_;
};

struct Colors {
  uint8_t idle = 3, frame = 15;
};

// The first rectangle that is not the frame gives the idle colour for the whole diagram; the
// defaults stand when the drawing has no such rectangles.
Colors ColorsOf(const DrawingList& drawing) {
  Colors colors;
  bool blockSeen = false;
  for (const DrawnRectangle& r : drawing.rectangles) {
    if (IsFurniture(r)) {
      colors.frame = r.color;
    } else if (!blockSeen) {
      colors.idle = r.color;
      blockSeen = true;
    }
  }
  return colors;
}

class Canvas {
 public:
  explicit Canvas(int rows) {
    text_.columns = kDiagramTextColumns;
    text_.rows = rows;
    text_.cells.assign(static_cast<size_t>(text_.columns) * static_cast<size_t>(rows), TextCell{});
  }
  void Put(int column, int row, uint8_t character, uint8_t color) {
    // Whatever falls outside the grid is dropped, so callers need not clip.
    if (column < 0 || row < 0 || column >= text_.columns || row >= text_.rows) return;
    text_.at(column, row) = {character, color};
  }
  void Write(int column, int row, const char* utf8, uint8_t color) {
    // Converted first, so that one byte is one column; a Cyrillic letter in UTF-8 would take two.
    for (char c : Cp866(utf8)) Put(column++, row, static_cast<uint8_t>(c), color);
  }
  void Frame(int left, int top, int right, int bottom, uint8_t color) {
    for (int c = left + 1; c < right; ++c) {
      Put(c, top, 196, color);
      Put(c, bottom, 196, color);
    }
    for (int r = top + 1; r < bottom; ++r) {
      Put(left, r, 179, color);
      Put(right, r, 179, color);
    }
    Put(left, top, 218, color);
    Put(right, top, 191, color);
    Put(left, bottom, 192, color);
    Put(right, bottom, 217, color);
  }
  DiagramText Take() { return std::move(text_); }

 private:
  DiagramText text_;
};

// The sides every line joins in every cell, and the cells where two lines
// cross without joining.
class LineCells {
 public:
  void Add(const Line& line) {
    // The line's own sides are gathered before they meet the other lines'. Merged step by step, a
    // line passing through would first show a single side and be taken for a joint.
    std::map<std::pair<int, int>, uint8_t> own;
    if (line.points.size() == 1) own[{line.points[0].column, line.points[0].row}] = Up | Down;
    for (size_t i = 0; i + 1 < line.points.size(); ++i) {
      const Point a = line.points[i], b = line.points[i + 1];
      // Segments must run along a row or a column, since p steps by (dc, dr) until it equals b.
      // From column 2 to 4 of one row, cell 2 gets Right, cell 3 Left and Right, cell 4 Left.
      const int dc = (b.column > a.column) - (b.column < a.column);
      const int dr = (b.row > a.row) - (b.row < a.row);
      const uint8_t forward = dc > 0 ? Right : dc < 0 ? Left : dr > 0 ? Down : Up;
      const uint8_t back = dc > 0 ? Left : dc < 0 ? Right : dr > 0 ? Up : Down;
      for (Point p = a; p.column != b.column || p.row != b.row;) {
        own[{p.column, p.row}] |= forward;
        p = {p.column + dc, p.row + dr};
        own[{p.column, p.row}] |= back;
      }
    }
    for (const auto& [cell, sides] : own) {
      auto& [was, kind] = cells_[cell];
      // Two straight lines at right angles cross without joining: the vertical one is drawn
      // through, with its own kind, and the horizontal one is interrupted. Any other meeting joins
      // the sides, so Left and Right with Up gives a tee, in the kind of the line added last.
      const bool crossing = (was == (Left | Right) && sides == (Up | Down)) ||
                            (was == (Up | Down) && sides == (Left | Right));
      if (!crossing || sides == (Up | Down)) kind = line.kind;
      was = crossing ? (Up | Down) : static_cast<uint8_t>(was | sides);
    }
  }
  void Draw(Canvas& canvas, uint8_t color) const {
    for (const auto& [cell, value] : cells_)
      canvas.Put(cell.first, cell.second, LineGlyph(value.first, value.second), color);
  }

 private:
  std::map<std::pair<int, int>, std::pair<uint8_t, LineKind>> cells_;
};

void DrawHead(Canvas& canvas, const End& end, Point at, Point before, const PictureGlyphs& picture,
              uint8_t idle) {
  if (!end.arrow) return;
  // The head takes the colour of the first glyph in the run tied to this end, or the idle colour
  // when nothing is drawn there.
  const DrawnGlyph* shown = picture.At(end.from, 0);
  canvas.Put(at.column, at.row, HeadGlyph(before, at), shown ? shown->color : idle);
}

DiagramText DrawLayout(const Layout& layout, const DrawingList& drawing) {
  const PictureGlyphs picture(drawing);
  const Colors colors = ColorsOf(drawing);
  Canvas canvas(layout.rows);
  // Row 0 is left to the title and the last row to the key line.
  if (layout.frame) canvas.Frame(0, 1, kDiagramTextColumns - 1, layout.rows - 2, colors.frame);
  for (const Block& b : layout.blocks) {
    canvas.Frame(b.left, b.top, b.right, b.bottom, colors.idle);
    for (const Caption& c : b.captions) canvas.Write(c.column, c.row, c.text, colors.idle);
  }
  // All lines are collected before any is drawn, because a cell's glyph depends on every line
  // through it.
  LineCells lines;
  for (const Line& line : layout.lines) lines.Add(line);
  lines.Draw(canvas, colors.idle);
  // Heads come after the lines, to replace the line glyphs in the end cells.
  for (const Line& line : layout.lines) {
    const auto& p = line.points;
    if (p.size() == 1) {  // an arrowhead alone, from the block above into the one below
      DrawHead(canvas, line.end, p[0], {p[0].column, p[0].row - 1}, picture, colors.idle);
      continue;
    }
    // Seen from the second point, so the head points outwards, away from the line.
    DrawHead(canvas, line.start, p.front(), p[1], picture, colors.idle);
    DrawHead(canvas, line.end, p.back(), p[p.size() - 2], picture, colors.idle);
  }
  for (const Label& l : layout.labels) canvas.Write(l.column, l.row, l.text, colors.idle);
  for (const Field& f : layout.fields)
    for (int k = 0; k < f.from.count; ++k) {
      const DrawnGlyph* g = picture.At(f.from, k);
      // A missing glyph is written as a blank, which also clears any line under the field.
      canvas.Put(f.column + k, f.row, g ? g->character : ' ', g ? g->color : colors.idle);
    }
  for (const DrawnGlyph& g : drawing.glyphs) {
    if (!InTitle(g) && !InKeyLine(g)) continue;
    // Adding 4 rounds to the nearest column: x 9 gives 1, x 12 gives 2.
    canvas.Put((g.x + 4) / 8, InTitle(g) ? 0 : layout.rows - 1, g.character, g.color);
  }
  return canvas.Take();
}

// A drawing of neither diagram: its glyphs in the cells they fall in, as many
// rows as there are.
DiagramText DrawPlain(const DrawingList& drawing, int rows) {
  Canvas canvas(rows);
  for (const DrawnGlyph& g : drawing.glyphs)
    canvas.Put((g.x + 4) / 8, (g.y + 4) / 8, g.character, g.color);
  return canvas.Take();
}

// The diagram a drawing shows, told by its title.
const Diagram* DiagramOf(const DrawingList& drawing) {
  // Spaces draw no glyph: the title's words run together.
  static const std::string alu = Cp866("К1804ВС1"), sequencer = Cp866("К1804ВУ1");
  static constexpr Diagram kAlu = Diagram::Alu, kSequencer = Diagram::Sequencer;
  std::string title;
  // Relies on the title's glyphs being recorded in reading order.
  for (const DrawnGlyph& g : drawing.glyphs)
    if (InTitle(g)) title += static_cast<char>(g.character);
  if (title.find(alu) != std::string::npos) return &kAlu;
  if (title.find(sequencer) != std::string::npos) return &kSequencer;
  return nullptr;
}

}  // namespace

DiagramText DrawDiagramAsText(const DrawingList& drawing, int terminalRows) {
  const bool full = terminalRows >= kFullDiagramRows;
  const Diagram* diagram = DiagramOf(drawing);
  if (!diagram) return DrawPlain(drawing, full ? kFullDiagramRows : kCondensedDiagramRows);
  return DrawLayout(LayoutOf(*diagram, full), drawing);
}

}  // namespace k1804
