// The diagrams as text: laid out for the text grid, their values and used
// paths taken from the pictures' drawing list, so that both show the same
// state; and drawn as a draughtsman would.
#include "hosts/terminal/diagram_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <map>
#include <fstream>
#include <functional>
#include <sstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "diagrams/diagram_drawing.h"
#include "editor/startup.h"
#include "hosts/script/script_host.h"
#include "hosts/terminal/diagram_text_layout.h"
#include "platform/cp866.h"
#include "platform/fonts.h"
#include "run/batch_run.h"
#include "run_screen/reset.h"
#include "run_screen/run_control.h"

namespace k1804 {
namespace {

using Values = std::multiset<std::string>;

// An example of the repository loaded as the batch commands load a file.
bool LoadExample(Program& p, const std::string& name) {
  // The bytes are taken as they stand, line ends included, so LoadBatchProgram gets the file's
  // exact content.
  std::ifstream in(std::string(K1804_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  size_t cellsRead = 0;
  // rdbuf() is read past the stream itself, so reaching the end of the file sets no flag on in;
  // good() is false here when the file could not be opened, and then nothing is loaded. The count
  // in cellsRead is dropped.
  return in.good() && LoadBatchProgram(p, bytes.str(), cellsRead);
}

// The glyph exactly: its pixels in the color, the rest of its cell black.
bool GlyphAt(const Framebuffer& f, uint8_t glyph, int left, int top, uint8_t color) {
  // Exact in both directions: a stray pixel in the cell's background fails it as much as a missing
  // one. The caller keeps the 8x8 cell within the picture, since nothing is clipped here.
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column) {
      // Bit 7 of a font row is its leftmost pixel: column 0 tests 0x80, column 2 tests 0x20.
      const bool set = FontVGA8[glyph][row] & (0x80 >> column);
      if (f.at(left + column, top + row) != (set ? color : 0)) return false;
    }
  return true;
}

// Every bracketed value the picture shows ("[0101]", "[1]"), found in its
// pixels wherever it stands.
Values ValuesInPixels(const Framebuffer& f) {
  // A multiset, so two fields that both show [0000] count twice; a field lost from one side is
  // noticed even if another field holds the same value.
  Values values;
  // The scan goes pixel by pixel, not cell by cell, because the picture's text need not stand on
  // an 8-pixel grid. The shortest value, "[1]", takes three glyphs, so x stops 24 pixels before
  // the right edge.
  for (int y = 0; y + 8 <= kGraphicsHeight; ++y)
    for (int x = 0; x + 8 * 3 <= kGraphicsWidth; ++x) {
      if (!GlyphAt(f, '[', x, y, diagram::Idle)) continue;
      std::string value = "[";
      // k counts glyphs after the opening bracket: "[1]" closes at k = 2 and "[0101]" at k = 5,
      // the furthest tried. Any glyph but 0, 1 or the closing bracket drops the candidate.
      for (int k = 1; k <= 5 && x + 8 * k + 8 <= kGraphicsWidth; ++k) {
        const int left = x + 8 * k;
        if (GlyphAt(f, ']', left, y, diagram::Idle)) {
          values.insert(value + "]");
          break;
        }
        if (GlyphAt(f, '0', left, y, diagram::Idle))
          value += '0';
        else if (GlyphAt(f, '1', left, y, diagram::Idle))
          value += '1';
        else
          break;
      }
    }
  return values;
}

// One row converted from code page 866 to UTF-8, so that it can be searched for the literals of
// this source. A byte offset in the result is therefore not a column once Cyrillic or line glyphs
// precede it.
std::string Row(const DiagramText& t, int row) {
  std::string out;
  for (int c = 0; c < t.columns; ++c) out += static_cast<char>(t.at(c, row).character);
  return Cp866ToUtf8(out);
}

// Serves both as the text to search and as the failure message. The newline after each row means
// that a phrase is found only where it stands whole on one row.
std::string Show(const DiagramText& t) {
  std::string out;
  for (int r = 0; r < t.rows; ++r) out += Row(t, r) + "\n";
  return out;
}

// The counterpart of ValuesInPixels, with the same "[...]" strings, so the two multisets compare
// directly.
Values ValuesInText(const DiagramText& t) {
  Values values;
  for (int r = 0; r < t.rows; ++r) {
    const std::string row = Row(t, r);
    for (size_t at = row.find('['); at != std::string::npos; at = row.find('[', at + 1)) {
      const size_t end = row.find(']', at);
      // The distance between the brackets is 5 for "[0101]" and 2 for "[1]"; anything longer is no
      // value. What stands between them is not checked for digits, so other short bracketed text
      // would upset the comparison with the picture.
      if (end != std::string::npos && end - at <= 5) values.insert(row.substr(at, end - at + 1));
    }
  }
  return values;
}

// Glyph codes as ExpectedHead uses them: 16 right, 17 left, 30 up, 31 down.
bool IsArrowhead(uint8_t c) { return c == 16 || c == 17 || c == 30 || c == 31; }

// Red is the color of a used path, so this counts the used arrows; ArrowheadsInText counts them
// whatever their color.
int RedArrowheadsInText(const DiagramText& t) {
  int n = 0;
  for (const TextCell& c : t.cells)
    if (c.color == diagram::Active && IsArrowhead(c.character)) ++n;
  return n;
}

int ArrowheadsInText(const DiagramText& t) {
  int n = 0;
  for (const TextCell& c : t.cells) n += IsArrowhead(c.character) ? 1 : 0;
  return n;
}

// The number of arrowheads the picture asked for, against which ArrowheadsInText shows whether a
// layout has lost or doubled one.
int ArrowheadsInList(const DrawingList& list) {
  int n = 0;
  for (const DrawnGlyph& g : list.glyphs) n += IsArrowhead(g.character) ? 1 : 0;
  return n;
}

// Most of the glyph's pixels in the color at (left, top).
bool MostlyShown(const Framebuffer& f, uint8_t glyph, int left, int top, uint8_t color) {
  // Compares only the pixels the glyph sets, and leaves its background alone, since lines may run
  // through the cell.
  int set = 0, shown = 0;
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column)
      if (FontVGA8[glyph][row] & (0x80 >> column)) {
        ++set;
        shown += f.at(left + column, top + row) == color;
      }
  // Half is enough: of 20 set pixels 10 must show the color, so a glyph partly drawn over still
  // counts. A glyph without set pixels passes as 0 >= 0.
  return 2 * shown >= set;
}

// Red arrowheads of the picture: those of the list that its pixels show red.
int RedArrowheadsInPixels(const Framebuffer& f) {
  // The list gives the places and the pixels decide the color; the color noted in the list is not
  // consulted, which keeps this count independent of what the text is made from.
  int n = 0;
  for (const DrawnGlyph& g : f.drawing.glyphs)
    if ((g.character == 16 || g.character == 17 || g.character == 31) &&
        MostlyShown(f, g.character, g.x, g.y, diagram::Active))
      ++n;
  return n;
}

// The condition for trusting any comparison with the list: a glyph erased or recolored in the
// pixels but left in the list makes this false.
bool ListMatchesPixels(const Framebuffer& f) {
  for (const DrawnGlyph& g : f.drawing.glyphs)
    if (!MostlyShown(f, g.character, g.x, g.y, g.color)) return false;
  return true;
}

// Each string is searched for within a row in both layouts, so names that the diagram spreads over
// several rows are listed in pieces, such as "запоминающее" and "устройство".
const std::vector<const char*> kAluTexts = {
    "сдвигатель",
    "регистровое",
    "запоминающее",
    "устройство",
    "регистр А",
    "регистр В",
    "селекция источников данных",
    "арифметико-",
    "логическое",
    "выходных данных",  // at 80x25 on the row below "селектор"
    "селектор",
    "регистр Q",
    "PR3",
    "PR0",
    "PQ3",
    "PQ0",
    "CY",
    "OVR",
    "F3",
    "Z",
    "C0",
    "IS",
    "IF",
    "ID",
    "A3..A0",
    "B3..B0",
    "D3..D0",
    "Y3..Y0",
    "Структурная схема СМП К1804ВС1",
    "Space - пошаговая работа  Esc - закрыть  Enter - далее"};
// Some entries fix what stands side by side: "Внеш.адр.[" wants the value right after its label,
// and "── 1" and "0 ──" want the line one blank away from its digit.
const std::vector<const char*> kSequencerTexts = {
    "инкрементор",
    "регистр С",
    "регистр R",
    "стек",
    "селектор источника адреса",
    "Внеш.адр.[",
    "Поле BR(R3..R0)",
    "C0",
    "C4",
    "RE",
    "PUP",
    "FE",
    "S1",
    "S0",
    "Y3..Y0",
    "── 1",
    "0 ──",
    "Структурная схема СУА К1804ВУ1",
    "Space - пошаговая работа  Esc - закрыть  Enter - назад"};

// One diagram screen as a row of functions. They are called in the order draw, values, paths: the
// diagram first, then the state shown on it.
struct Screen {
  const char* name;
  void (*draw)(Program&);
  void (*values)(Program&);
  void (*paths)(Program&);
  // Points to a vector of static lifetime; nothing here owns it.
  const std::vector<const char*>* texts;
};
// The order matters: the layout test takes index 0 as the ALU and index 1 as the sequencer.
const Screen kScreens[] = {
    {"ALU", DrawAluDiagram, ShowAluValues, ShowAluPaths, &kAluTexts},
    {"sequencer", DrawSequencerDiagram, ShowSequencerValues, ShowSequencerPaths, &kSequencerTexts}};

// The parameter is the file name of an example.
class DiagramTextTest : public ::testing::TestWithParam<const char*> {
 protected:
  // Must stay declared before p: members are initialized in order of declaration, and p is bound
  // to what this one owns.
  std::unique_ptr<Program> owned = std::make_unique<Program>();
  Program& p = *owned;

  // ASSERT_TRUE needs a function returning void and leaves only that function. The run modes are
  // set after the reset, so they hold whatever the reset does to them.
  void Load(const std::string& example) {
    ASSERT_TRUE(LoadExample(p, example)) << example;
    ResetMachine(p, true);
    p.run.RunMode = RunModeKind::Step;
    p.run.DiagramMode = true;  // a fresh run starts without waiting
  }

  // Both layouts of the screen in this state agree with its picture.
  void ExpectTextAgreesWithPicture(const Screen& s, const std::string& context) {
    const Framebuffer& f = p.graphics.frame();
    // The picture is checked against its own list first; a difference found further down then lies
    // in the text and not in the list.
    ASSERT_TRUE(ListMatchesPixels(f)) << context;
    const Values pictureValues = ValuesInPixels(f);
    // Guards against a hollow success, where neither side finds a value and two empty sets compare
    // equal.
    ASSERT_GE(pictureValues.size(), 5u) << context;
    for (int rows : {kCondensedDiagramRows, kFullDiagramRows}) {
      const DiagramText t = DrawDiagramAsText(f.drawing, rows);
      const std::string where = context + ", " + std::to_string(rows) + " rows:\n" + Show(t);
      ASSERT_EQ(t.columns, 80);
      // Plain numbers instead of the constants, so that a changed constant is noticed.
      ASSERT_EQ(t.rows, rows < kFullDiagramRows ? 25 : 60);
      EXPECT_EQ(ValuesInText(t), pictureValues) << where;
      EXPECT_EQ(RedArrowheadsInText(t), RedArrowheadsInPixels(f)) << where;
      // nothing cut off or folded away: every arrowhead of the drawing is there
      EXPECT_EQ(ArrowheadsInText(t), ArrowheadsInList(f.drawing)) << where;
      const std::string all = Show(t);
      for (const char* text : *s.texts)
        EXPECT_NE(all.find(text), std::string::npos) << text << " in " << where;
      // The key line must be on the last row itself; the search in the whole text would accept it
      // anywhere.
      EXPECT_NE(Row(t, t.rows - 1).find("Space - пошаговая работа"), std::string::npos) << where;
    }
  }
};

TEST_P(DiagramTextTest, BothScreensAgreeWithTheirPicturesStepByStep) {
  Load(GetParam());
  // Step 0 is the state before the first call of RunMicroprogram, so thirteen states are compared,
  // each on both screens.
  for (int step = 0; step <= 12; ++step) {
    for (const Screen& s : kScreens) {
      // Both screens share the one framebuffer, so each is drawn afresh before its values and
      // paths are put on it.
      s.draw(p);
      s.values(p);
      s.paths(p);
      ExpectTextAgreesWithPicture(
          s, std::string(GetParam()) + " " + s.name + " after step " + std::to_string(step));
      // The checks use EXPECT and carry the whole text in their messages; stopping at the first
      // bad screen keeps one error from being reported for all later steps.
      if (HasFailure()) return;
    }
    RunMicroprogram(p);
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, DiagramTextTest,
                         ::testing::Values("add_with_carry.k04", "count_loop.k04",
                                           "shift_through_q.k04", "status_latch.k04",
                                           "subroutine.k04"),
                         [](const auto& test) {
                           // A googletest name takes letters and digits, not a dot:
                           // "add_with_carry.k04" is cut to "add_with_carry" and then becomes
                           // "addwithcarry". The results must differ from one another, or the
                           // suite does not register.
                           std::string name = test.param;
                           name = name.substr(0, name.find('.'));
                           std::erase(name, '_');
                           return name;
                         });

// --- the layouts' geometry --------------------------------------------------

using namespace text_diagram;

// A grid position that can be a key in a set. The defaulted comparison orders by column, then row,
// and also supplies the == and != that CellsOf needs.
struct Cell {
  int column, row;
  auto operator<=>(const Cell&) const = default;
};

// The cells a line passes through, both ends and its bends included. A line must have at least one
// point; with exactly one, that cell is the result.
std::set<Cell> CellsOf(const Line& line) {
  std::set<Cell> cells{{line.points[0].column, line.points[0].row}};
  for (size_t i = 0; i + 1 < line.points.size(); ++i) {
    const Point a = line.points[i], b = line.points[i + 1];
    // The sign of the difference, -1, 0 or 1. From column 3 to column 7 on one row dc is 1 and dr
    // is 0, and the loop adds columns 4, 5, 6 and 7.
    const int dc = (b.column > a.column) - (b.column < a.column);
    const int dr = (b.row > a.row) - (b.row < a.row);
    // Ends only on reaching b exactly, so a segment must be horizontal, vertical or a true
    // diagonal; any other slope would step past b and go on for ever.
    for (Cell c{a.column, a.row}; c != Cell{b.column, b.row};) {
      c = {c.column + dc, c.row + dr};
      cells.insert(c);
    }
  }
  return cells;
}

// A field covers from.count cells, running right from its column on one row.
std::set<Cell> FieldCells(const Layout& l) {
  std::set<Cell> cells;
  for (const Field& f : l.fields)
    for (int k = 0; k < f.from.count; ++k) cells.insert({f.column + k, f.row});
  return cells;
}

// Strictly within: the border cells belong to OnFrameOf, and the two together make up the whole
// box.
bool InsideOf(const Block& b, Cell c) {
  return c.column > b.left && c.column < b.right && c.row > b.top && c.row < b.bottom;
}
bool OnFrameOf(const Block& b, Cell c) {
  const bool inBox = c.column >= b.left && c.column <= b.right && c.row >= b.top &&
                     c.row <= b.bottom;
  return inBox && !InsideOf(b, c);
}
bool InOrOn(const Layout& l, Cell c) {
  return std::any_of(l.blocks.begin(), l.blocks.end(),
                     [&](const Block& b) { return InsideOf(b, c) || OnFrameOf(b, c); });
}

uint8_t At(const DiagramText& t, Cell c) { return t.at(c.column, c.row).character; }

constexpr uint8_t kHorizontal = 196, kVertical = 179;
bool IsLineGlyph(uint8_t c) {
  return (c >= 179 && c <= 218 && c != 219) || c == kHorizontal;  // box drawing, both weights
}
// Looks at the glyph alone, not its surroundings, so a 0 or 1 from a label would pass as well.
bool IsValueGlyph(uint8_t c) { return c == '[' || c == ']' || c == '0' || c == '1'; }

// The blocks the text shows closed: a corner, its edges all round, the other
// three corners; in a bottom edge a value may stand when so allowed.
int ClosedFrames(const DiagramText& t, bool valuesInBottomEdges) {
  // Works on the finished text without the layout's data, so it also notices a frame that the
  // layout describes but the text has damaged. A bend of a line may share the corner glyph 218; it
  // is dropped unless a whole rectangle follows from it.
  int frames = 0;
  for (int top = 0; top < t.rows; ++top)
    for (int left = 0; left < t.columns; ++left) {
      if (At(t, {left, top}) != 218) continue;
      // The size is found by walking the top edge right and the left edge down until the glyph
      // changes. With a corner at column 10 and horizontals up to 19, right becomes 20, where the
      // upper right corner must be.
      int right = left + 1, bottom = top + 1;
      while (right < t.columns && At(t, {right, top}) == kHorizontal) ++right;
      while (bottom < t.rows && At(t, {left, bottom}) == kVertical) ++bottom;
      // The bounds are tested first: || stops there, so At is not asked for a cell outside the
      // grid. 191, 192 and 217 are the upper right, lower left and lower right corners.
      if (right >= t.columns || bottom >= t.rows || At(t, {right, top}) != 191 ||
          At(t, {left, bottom}) != 192 || At(t, {right, bottom}) != 217)
        continue;
      // The walk has proved the top and left edges; the right and bottom ones are still to be
      // checked.
      bool closed = true;
      for (int r = top + 1; r < bottom; ++r) closed = closed && At(t, {right, r}) == kVertical;
      for (int c = left + 1; c < right; ++c) {
        const uint8_t edge = At(t, {c, bottom});
        closed = closed && (edge == kHorizontal || (valuesInBottomEdges && IsValueGlyph(edge)));
      }
      frames += closed;
    }
  return frames;
}

// The head points away from its line: with the cell behind at column 11 and the head at column 12
// it is 16, to the right. The columns decide first, and the rows only if those are equal.
uint8_t ExpectedHead(Cell from, Cell to) {
  if (to.column > from.column) return 16;
  if (to.column < from.column) return 17;
  return to.row > from.row ? 31 : 30;
}

// Every rule of the drawing, checked on the layout's data and on the text it
// gives for a drawing of its diagram.
void ExpectDrawnAsADraughtsmanWould(const Layout& l, const DiagramText& t,
                                    const std::string& where) {
  const bool condensed = l.rows < kFullDiagramRows;
  const std::set<Cell> fields = FieldCells(l);
  // The cells of all lines together, gathered once, since frames, block interiors and labels are
  // all checked against them.
  std::set<Cell> lineCells;
  for (const Line& line : l.lines)
    for (Cell c : CellsOf(line)) lineCells.insert(c);

  for (size_t i = 0; i < l.blocks.size(); ++i) {
    const Block& b = l.blocks[i];
    const std::string block = where + ", block " + std::to_string(i);
    for (size_t j = i + 1; j < l.blocks.size(); ++j) {
      // Strict comparisons, so blocks may touch but not share an edge: right 20 beside left 21 is
      // allowed, right 20 and left 20 is an overlap.
      const Block& o = l.blocks[j];
      EXPECT_TRUE(o.left > b.right || o.right < b.left || o.top > b.bottom || o.bottom < b.top)
          << block << " overlaps block " << j;
    }
    // the frame closed; a value in the bottom edge only where the rows are few
    for (int c = b.left; c <= b.right; ++c)
      for (int r = b.top; r <= b.bottom; ++r) {
        const Cell cell{c, r};
        if (!OnFrameOf(b, cell)) continue;
        // Corners are excluded even in the condensed layout, since ClosedFrames recognizes a block
        // by them.
        const bool valueAllowed = condensed && r == b.bottom && c != b.left && c != b.right;
        if (fields.count(cell)) {
          EXPECT_TRUE(valueAllowed) << block << ": a value on its frame at " << c << "," << r;
          continue;
        }
        EXPECT_FALSE(lineCells.count(cell))
            << block << ": a line crosses its frame at " << c << "," << r;
      }
    for (const Caption& caption : b.captions) {
      // Code page 866 has one byte per cell, so size() is the width in columns; the UTF-8 original
      // is longer for Cyrillic.
      const std::string text = Cp866(caption.text);
      // The last column taken, not one past it: five letters from column 10 end at 14.
      const int end = caption.column + static_cast<int>(text.size()) - 1;
      EXPECT_TRUE(InsideOf(b, {caption.column, caption.row}) && InsideOf(b, {end, caption.row}))
          << block << ": \"" << caption.text << "\" outside";
      std::string shown;
      for (int c = caption.column; c <= end; ++c)
        shown += static_cast<char>(At(t, {c, caption.row}));
      EXPECT_EQ(Cp866ToUtf8(shown), std::string(caption.text)) << block;
      // beside it no line: only blank or the block's own side
      for (int c : {caption.column - 1, end + 1})
        EXPECT_FALSE(IsLineGlyph(At(t, {c, caption.row})) && c != b.left && c != b.right)
            << block << ": a line beside \"" << caption.text << "\"";
    }
  }
  for (Cell c : lineCells)
    for (const Block& b : l.blocks)
      EXPECT_FALSE(InsideOf(b, c)) << where << ": a line inside a block";

  // Labels stand outside the blocks, so unlike captions they must keep clear of lines, values and
  // block boxes alike.
  for (const Label& label : l.labels) {
    const std::string text = Cp866(label.text);
    std::string shown;
    for (int k = 0; k < static_cast<int>(text.size()); ++k) {
      const Cell c{label.column + k, label.row};
      EXPECT_FALSE(lineCells.count(c)) << where << ": \"" << label.text << "\" on a line";
      EXPECT_FALSE(fields.count(c)) << where << ": \"" << label.text << "\" on a value";
      EXPECT_FALSE(InOrOn(l, c)) << where << ": \"" << label.text << "\" on a block";
      shown += static_cast<char>(At(t, c));
    }
    EXPECT_EQ(Cp866ToUtf8(shown), std::string(label.text)) << where;
  }

  // every arrowhead at the end of its line, outside the blocks, meeting a
  // block's side (never a corner) if it meets one
  for (size_t i = 0; i < l.lines.size(); ++i) {
    const Line& line = l.lines[i];
    const std::string which = where + ", line " + std::to_string(i);
    const auto& p = line.points;
    // Checks one end of a line: at is the cell of the arrowhead, behind the cell next to it on the
    // line's side. An end without an arrowhead has nothing to check.
    auto check = [&](const End& end, Point at, Cell behind) {
      if (!end.arrow) return;
      const Cell head{at.column, at.row};
      EXPECT_EQ(At(t, head), ExpectedHead(behind, head)) << which << "\n" << Row(t, head.row);
      EXPECT_FALSE(InOrOn(l, head)) << which << ": its arrowhead on a block";
      // The cell behind mirrored through the head: from column 11 through 12 it is 13, the cell
      // the arrow points at.
      const Cell ahead{2 * head.column - behind.column, 2 * head.row - behind.row};
      for (const Block& b : l.blocks)
        if (OnFrameOf(b, ahead)) {
          const bool corner = (ahead.column == b.left || ahead.column == b.right) &&
                              (ahead.row == b.top || ahead.row == b.bottom);
          EXPECT_FALSE(corner) << which << ": its arrowhead meets a corner";
        }
      // behind it its line, a value on it, or (an arrowhead alone) the
      // bottom edge of the block it comes from
      const uint8_t back = At(t, behind);
      // Applies to arrowheads without a line of their own, which hang directly below a block;
      // behind is then part of that block's bottom edge.
      const bool fromEdge = std::any_of(l.blocks.begin(), l.blocks.end(), [&](const Block& b) {
        return OnFrameOf(b, behind) && behind.row == b.bottom;
      });
      EXPECT_TRUE(IsLineGlyph(back) || fields.count(behind) || (p.size() == 1 && fromEdge))
          << which << ": nothing behind its arrowhead";
    };
    // A line of one point is an arrowhead alone, and the cell above counts as behind it, so it
    // must point down. Its start is not looked at.
    if (p.size() == 1) {
      check(line.end, p[0], {p[0].column, p[0].row - 1});
      continue;
    }
    // With two points these are simply the opposite ends; with more they are the nearest bends,
    // which give each end its direction.
    const Cell second{p[1].column, p[1].row},
        beforeLast{p[p.size() - 2].column, p[p.size() - 2].row};
    const Cell first{p[0].column, p[0].row}, last{p.back().column, p.back().row};
    // One cell from the first argument towards the second: from (5,3) towards (5,9) gives (5,4).
    // The bend itself may be far off, while check needs the direct neighbor.
    auto step = [](Cell from, Cell to) {
      return Cell{from.column + ((to.column > from.column) - (to.column < from.column)),
                  from.row + ((to.row > from.row) - (to.row < from.row))};
    };
    check(line.start, p[0], step(first, second));
    check(line.end, p.back(), step(last, beforeLast));
  }
  EXPECT_NE(Row(t, 0).find("Структурная схема"), std::string::npos) << where;
  EXPECT_NE(Row(t, t.rows - 1).find("Esc - закрыть"), std::string::npos) << where;
}

TEST(DiagramTextLayout, BothLayoutsOfBothDiagramsAreDrawnAsADraughtsmanWould) {
  auto owned = std::make_unique<Program>();
  Program& p = *owned;
  ASSERT_TRUE(LoadExample(p, "add_with_carry.k04"));
  ResetMachine(p, true);
  p.run.RunMode = RunModeKind::Step;
  p.run.DiagramMode = true;
  // Three cycles first, so that the layouts are drawn from a state within a run and not from the
  // one just after the reset.
  for (int step = 0; step < 3; ++step) RunMicroprogram(p);
  struct Case {
    Diagram diagram;
    // The reference avoids a copy of the entry in kScreens.
    const Screen& screen;
    int blocks;
  };
  for (const Case& c :
       {Case{Diagram::Alu, kScreens[0], 10}, Case{Diagram::Sequencer, kScreens[1], 5}})
    for (bool full : {false, true}) {
      c.screen.draw(p);
      c.screen.values(p);
      c.screen.paths(p);
      // The layout's own row count is handed to DrawDiagramAsText, so that the text checked is the
      // one made from this layout.
      const Layout& l = LayoutOf(c.diagram, full);
      const DiagramText t = DrawDiagramAsText(p.graphics.frame().drawing, l.rows);
      const std::string where = std::string(c.screen.name) + " at " + std::to_string(l.rows) +
                                " rows:\n" + Show(t);
      ASSERT_EQ(t.rows, full ? kFullDiagramRows : kCondensedDiagramRows);
      EXPECT_EQ(static_cast<int>(l.blocks.size()), c.blocks) << where;
      // and the frame round the diagram where the layout has one
      EXPECT_EQ(ClosedFrames(t, !full), c.blocks + (l.frame ? 1 : 0)) << where;
      ExpectDrawnAsADraughtsmanWould(l, t, where);
    }
}

// A host that runs the program as a person would and keeps, at every wait
// with a diagram on show, both text layouts and what the picture shows.
class RecordingHost : public ScriptHost {
 public:
  using ScriptHost::ScriptHost;
  // Filled by position in ShowGraphics, so the order of the members must match the initializer
  // there. Everything is copied out because the framebuffer changes with the next step.
  struct State {
    Values pictureValues;
    int redArrowheads = 0, arrowheads = 0;
    DiagramText condensed, full;
  };
  std::vector<State> states;
  void ShowGraphics(const Framebuffer& f) override {
    State s{ValuesInPixels(f), RedArrowheadsInPixels(f), ArrowheadsInList(f.drawing),
            DrawDiagramAsText(f.drawing, kCondensedDiagramRows),
            DrawDiagramAsText(f.drawing, kFullDiagramRows)};
    // Compared with the last state only: a repeated display of the same picture is dropped, while
    // one that comes back later is kept again.
    if (states.empty() || states.back().full != s.full) states.push_back(std::move(s));
  }
};

// Open an example, F7, Space steps on the ALU screen, Enter, Space steps on
// the sequencer screen: in every state both layouts show both diagrams' values
// and used paths as the picture does, with every block closed.
TEST(DiagramTextLayout, TwentyStatesOfARunShowTheValuesOfThePicture) {
  // The script comes to Enter, F7, ten spaces, Enter, ten spaces, Esc and F10; the second Enter
  // changes from the ALU screen to the sequencer.
  std::string keys = "Enter F7";
  for (int k = 0; k < 10; ++k) keys += " Space";
  keys += " Enter";
  for (int k = 0; k < 10; ++k) keys += " Space";
  RecordingHost host(ParseKeyTokens(keys + " Esc F10"));
  auto p = std::make_unique<Program>(&host);
  EXPECT_EQ(RunProgram(*p, std::string(K1804_SOURCE_DIR) + "/examples/add_with_carry.k04"), 0);
  // Keys left over would mean that the program ended early or waited less often than the script
  // expects.
  EXPECT_FALSE(host.tokensLeft());
  ASSERT_GE(host.states.size(), 20u);
  int alu = 0, sequencer = 0, finishedCondensed = 0, finishedFull = 0;
  for (size_t i = 0; i < host.states.size(); ++i) {
    const RecordingHost::State& s = host.states[i];
    // The titles tell the screens apart: "СМП" stands in the ALU's, while the sequencer's has
    // "СУА" in that place.
    const bool isAlu = Row(s.full, 0).find("СМП") != std::string::npos;
    (isAlu ? alu : sequencer)++;
    for (const DiagramText* t : {&s.condensed, &s.full}) {
      const std::string where = "state " + std::to_string(i) + ":\n" + Show(*t);
      EXPECT_EQ(ValuesInText(*t), s.pictureValues) << where;
      EXPECT_EQ(RedArrowheadsInText(*t), s.redArrowheads) << where;
      EXPECT_EQ(ArrowheadsInText(*t), s.arrowheads) << where;
      // The address tells which of the two texts t is, and with it which layout and which rule for
      // bottom edges apply.
      const bool condensed = t == &s.condensed;
      const int frame = LayoutOf(isAlu ? Diagram::Alu : Diagram::Sequencer, !condensed).frame;
      EXPECT_EQ(ClosedFrames(*t, condensed), (isAlu ? 10 : 5) + frame) << where;
      (condensed ? finishedCondensed : finishedFull) += Show(*t).find("Программа выполнена") !=
                                                        std::string::npos;
    }
  }
  EXPECT_GE(alu, 10);
  EXPECT_GE(sequencer, 10);
  EXPECT_GT(finishedFull, 0) << "the run's end is among the states";
  // The end of the run must be announced in both layouts in equally many states.
  EXPECT_EQ(finishedCondensed, finishedFull);
}

// Steps redraw values and paths in place: the list keeps its length.
TEST(DrawingList, StaysAsLongAsTheScreenHoldsAcrossSteps) {
  auto owned = std::make_unique<Program>();
  Program& p = *owned;
  ASSERT_TRUE(LoadExample(p, "count_loop.k04"));
  ResetMachine(p, true);
  p.run.RunMode = RunModeKind::Step;
  p.run.DiagramMode = true;
  // The diagram is drawn once; the loop then only renews values and paths, so any growth comes
  // from entries that a redraw failed to replace.
  DrawAluDiagram(p);
  ShowAluValues(p);
  ShowAluPaths(p);
  size_t longest = 0;
  for (int step = 0; step < 200; ++step) {
    RunMicroprogram(p);
    ShowAluValues(p);
    ShowAluPaths(p);
    // The maximum over the run, so that a list which grew and shrank again is caught too.
    longest = std::max(longest, p.graphics.frame().drawing.glyphs.size());
  }
  // With 200 steps a small leak shows: eight glyphs left behind per step would add 1600, above the
  // limit by themselves.
  EXPECT_LT(longest, 1400u);
  const size_t rectangles = p.graphics.frame().drawing.rectangles.size();
  EXPECT_EQ(rectangles, 12u);  // frame, key bar and the ten blocks
}

TEST(DrawingList, BlackBlocksEraseAndSpacesDrawNothing) {
  Graphics g;
  // Left and top justification makes the given point the corner of the first glyph, so the
  // characters stand at x = 16, 24, 32 and 40, the blank at 32.
  g.SetTextJustify(HorizontalJustify::Left, VerticalJustify::Top);
  g.SetColor(3);
  g.OutTextXY(16, 16, "01 1");
  ASSERT_EQ(g.frame().drawing.glyphs.size(), 3u);
  g.SetColor(0);
  g.OutTextXY(16, 16, "\xDB");  // full block in black over the first digit
  ASSERT_EQ(g.frame().drawing.glyphs.size(), 2u);
  // The digit at x = 16 is gone, and the 1 from x = 24 has moved to the front of the list.
  EXPECT_EQ(g.frame().drawing.glyphs[0].character, '1');
  g.SetColor(4);
  g.OutTextXY(24, 16, "0");  // over the second: replaced, now red
  ASSERT_EQ(g.frame().drawing.glyphs.size(), 2u);
  // A replaced glyph loses its old entry and the new one goes to the end, so the list's order is
  // the order of drawing.
  EXPECT_EQ(g.frame().drawing.glyphs.back(), (DrawnGlyph{24, 16, '0', 4}));
  // Coordinates now count from the viewport's corner: x = 16 is pixel 116, and a glyph 8 wide
  // reaches 123, past the edge at 120.
  g.SetViewPort(100, 100, 120, 120, true);
  g.OutTextXY(16, 0, "1");  // cut by the clipping edge: pixels only
  EXPECT_EQ(g.frame().drawing.glyphs.size(), 2u);
  // Clearing the screen must empty the list with it, or the text would go on showing glyphs that
  // the pixels no longer have.
  g.ClearDevice();
  EXPECT_TRUE(g.frame().drawing.glyphs.empty());
}

}  // namespace
}  // namespace k1804
