#pragma once
// The text pictures of the two diagrams, each described once as data in cell
// coordinates: blocks, the lines between them, labels, and the fields that
// take their glyphs (values, arrowheads in their colors, the run status) from
// the picture's drawing list. One routine (diagram_text.cpp) draws every
// layout, so the condensed one and the full one follow the same rules.
#include <vector>

namespace k1804::text_diagram {

// A run of glyphs as the picture's code writes them: a text of textLength
// glyphs centred on x with its top at y, in the diagram area's pixels; the
// run starts at glyph `from` of it and takes `count` glyphs.
struct PictureRun {
  int x = 0, y = 0, textLength = 1, from = 0, count = 1;
};

// The picture's glyphs centred on (x, y), all of them.
constexpr PictureRun Whole(int x, int y, int length) { return {x, y, length, 0, length}; }
// One glyph of a text: an arrowhead at the end of a line of text.
constexpr PictureRun GlyphOf(int x, int y, int textLength, int index) {
  return {x, y, textLength, index, 1};
}

struct Caption {
  int column, row;
  const char* text;  // UTF-8
};

// A closed frame with its captions inside.
struct Block {
  int left, top, right, bottom;
  std::vector<Caption> captions;
};

enum class LineKind { Bus, Control };  // double lines, single lines

// The end of a line: a bare end, or an arrowhead whose color is that of the
// picture's glyph at `from` (red when the picture shows the path used).
struct End {
  bool arrow = false;
  PictureRun from{};
};
constexpr End Arrow(PictureRun from) { return {true, from}; }
constexpr End Bare() { return {}; }

struct Point {
  int column, row;
};

// A line through its corners; consecutive points share a row or a column.
// A line of one point is an arrowhead alone, pointing down: from the block
// right above it into the one right below.
// Where lines meet, the junction glyph joins them; a line that crosses
// another straight through is drawn as the vertical one (the horizontal is
// broken there, as in the picture).
struct Line {
  LineKind kind;
  std::vector<Point> points;
  End start, end;
};

struct Label {
  int column, row;
  const char* text;  // UTF-8
};

// A value (or the run status) of the picture, copied glyph by glyph with its
// colors to the cells from (column, row) on.
struct Field {
  int column, row;
  PictureRun from;
};

struct Layout {
  int rows;    // 25 or 60: the title on the first, the key line on the last
  bool frame;  // the diagram's frame round rows 1 to rows - 2
  std::vector<Block> blocks;
  std::vector<Line> lines;
  std::vector<Label> labels;
  std::vector<Field> fields;
};

enum class Diagram { Alu, Sequencer };

// The layout of the diagram for a terminal of 25 rows (condensed) or 60.
const Layout& LayoutOf(Diagram diagram, bool full);

}  // namespace k1804::text_diagram
