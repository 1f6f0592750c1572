// The diagrams as text: drawn from the same drawing list as the pictures, so
// that both show the same values and the same used paths.
#include "diagrams/diagram_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "diagrams/diagram_drawing.h"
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
  // Inserting rdbuf() reads the buffer directly and sets no end-of-file flag on in, so good()
  // below still tells whether the file could be opened.
  std::ifstream in(std::string(K1804_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  size_t cellsRead = 0;
  return in.good() && LoadBatchProgram(p, bytes.str(), cellsRead);
}

// The glyph exactly: its pixels in the color, the rest of its cell black.
bool GlyphAt(const Framebuffer& f, uint8_t glyph, int left, int top, uint8_t color) {
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column) {
      // 0x80 is the leftmost pixel of a font row: a row byte of 0xC0 sets columns 0 and 1.
      const bool set = FontVGA8[glyph][row] & (0x80 >> column);
      if (f.at(left + column, top + row) != (set ? color : 0)) return false;
    }
  return true;
}

// Every bracketed value the picture shows ("[0101]", "[1]"), found in its
// pixels wherever it stands.
Values ValuesInPixels(const Framebuffer& f) {
  Values values;
  // The bounds leave room for three cells, the shortest value with a digit, "[1]".
  for (int y = 0; y + 8 <= kGraphicsHeight; ++y)
    for (int x = 0; x + 8 * 3 <= kGraphicsWidth; ++x) {
      if (!GlyphAt(f, '[', x, y, diagram::Idle)) continue;
      std::string value = "[";
      // At most five cells follow the bracket: "[1]" closes at k = 2, "[0101]" at k = 5. A cell
      // that is neither a digit nor the closing bracket drops the candidate, and so does a fifth
      // digit.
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

// One row as UTF-8, so that it can be searched for the literals of this source; offsets in the
// result are bytes, not columns.
std::string Row(const DiagramText& t, int row) {
  std::string out;
  for (int c = 0; c < t.columns; ++c) out += static_cast<char>(t.at(c, row).character);
  return Cp866ToUtf8(out);
}

std::string Show(const DiagramText& t) {
  std::string out;
  for (int r = 0; r < t.rows; ++r) out += Row(t, r) + "\n";
  return out;
}

// The text side of ValuesInPixels. Both return multisets, so "[0000]" shown at four places has to
// be found four times in each.
Values ValuesInText(const DiagramText& t) {
  Values values;
  for (int r = 0; r < t.rows; ++r) {
    const std::string row = Row(t, r);
    for (size_t at = row.find('['); at != std::string::npos; at = row.find('[', at + 1)) {
      const size_t end = row.find(']', at);
      // The same limit as in the picture: in "[0101]" the brackets are 5 apart.
      if (end != std::string::npos && end - at <= 5) values.insert(row.substr(at, end - at + 1));
    }
  }
  return values;
}

// Right, left and down, the three directions the diagrams use for their heads.
bool IsArrowhead(uint8_t c) { return c == 16 || c == 17 || c == 31; }

int RedArrowheadsInText(const DiagramText& t) {
  int n = 0;
  for (const TextCell& c : t.cells)
    if (c.color == diagram::Active && IsArrowhead(c.character)) ++n;
  return n;
}

// Counts heads of every color; set against ArrowheadsInList it reveals a head that a layout lost
// or doubled.
int ArrowheadsInText(const DiagramText& t) {
  int n = 0;
  for (const TextCell& c : t.cells) n += IsArrowhead(c.character) ? 1 : 0;
  return n;
}

int ArrowheadsInList(const DrawingList& list) {
  int n = 0;
  for (const DrawnGlyph& g : list.glyphs) n += IsArrowhead(g.character) ? 1 : 0;
  return n;
}

// Most of the glyph's pixels in the color at (left, top).
bool MostlyShown(const Framebuffer& f, uint8_t glyph, int left, int top, uint8_t color) {
  int set = 0, shown = 0;
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column)
      if (FontVGA8[glyph][row] & (0x80 >> column)) {
        ++set;
        shown += f.at(left + column, top + row) == color;
      }
  // Half of the set pixels is enough, so a glyph partly covered by a neighbour still counts: of 20
  // set pixels 10 must show. A glyph without set pixels passes, as 0 >= 0.
  return 2 * shown >= set;
}

// Red arrowheads of the picture: those of the list that its pixels show red.
int RedArrowheadsInPixels(const Framebuffer& f) {
  // The list gives only the places and characters here; the color is taken from the pixels and
  // g.color is not consulted, which keeps this count independent of the colors the text was drawn
  // with.
  int n = 0;
  for (const DrawnGlyph& g : f.drawing.glyphs)
    if ((g.character == 16 || g.character == 17 || g.character == 31) &&
        MostlyShown(f, g.character, g.x, g.y, diagram::Active))
      ++n;
  return n;
}

bool ListMatchesPixels(const Framebuffer& f) {
  for (const DrawnGlyph& g : f.drawing.glyphs)
    if (!MostlyShown(f, g.character, g.x, g.y, g.color)) return false;
  return true;
}

// Each entry must stand on a single row of the text, as Show puts a line break after every row; a
// block title that spans two rows is therefore two entries, "арифметико-" and "логическое".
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
    "селектор выходных данных",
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
// "Внеш.адр.[" stops at the bracket because the digits behind it follow the machine's external
// address.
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

// The three functions are called in the order draw, values, paths: the first lays out the fixed
// parts, the other two write the machine's state over them.
struct Screen {
  const char* name;
  void (*draw)(Program&);
  void (*values)(Program&);
  void (*paths)(Program&);
  const std::vector<const char*>* texts;
};
const Screen kScreens[] = {
    {"ALU", DrawAluDiagram, ShowAluValues, ShowAluPaths, &kAluTexts},
    {"sequencer", DrawSequencerDiagram, ShowSequencerValues, ShowSequencerPaths, &kSequencerTexts}};

class DiagramTextTest : public ::testing::TestWithParam<const char*> {
 protected:
  // Declared before p, which binds to it: members are initialised in the order of their
  // declaration.
  std::unique_ptr<Program> owned = std::make_unique<Program>();
  Program& p = *owned;

  void Load(const std::string& example) {
    // A failed ASSERT leaves only Load, not the test that called it; the HasFailure check in the
    // step loop then ends the test after its first screen.
    ASSERT_TRUE(LoadExample(p, example)) << example;
    ResetMachine(p, true);
    p.run.RunMode = RunModeKind::Step;
    p.run.DiagramMode = true;  // a fresh run starts without waiting
  }

  // Both layouts of the screen in this state agree with its picture.
  void ExpectTextAgreesWithPicture(const Screen& s, const std::string& context) {
    const Framebuffer& f = p.graphics.frame();
    // Checked first because the text is drawn from this list and the red heads are looked up at
    // its positions; without it the later comparisons prove nothing about the picture.
    ASSERT_TRUE(ListMatchesPixels(f)) << context;
    const Values pictureValues = ValuesInPixels(f);
    // Two empty sets would also agree. The sequencer screen alone brings five values: the external
    // address, C, the stack, Y and R.
    ASSERT_GE(pictureValues.size(), 5u) << context;
    for (int rows : {kCondensedDiagramRows, kFullDiagramRows}) {
      const DiagramText t = DrawDiagramAsText(f.drawing, rows);
      const std::string where = context + ", " + std::to_string(rows) + " rows:\n" + Show(t);
      ASSERT_EQ(t.columns, 80);
      // The condensed layout has 25 rows, the full one 60.
      ASSERT_EQ(t.rows, rows < kFullDiagramRows ? 25 : 60);
      EXPECT_EQ(ValuesInText(t), pictureValues) << where;
      EXPECT_EQ(RedArrowheadsInText(t), RedArrowheadsInPixels(f)) << where;
      // nothing cut off or folded away: every arrowhead of the drawing is there
      EXPECT_EQ(ArrowheadsInText(t), ArrowheadsInList(f.drawing)) << where;
      const std::string all = Show(t);
      for (const char* text : *s.texts)
        EXPECT_NE(all.find(text), std::string::npos) << text << " in " << where;
      EXPECT_NE(Row(t, t.rows - 1).find("Space - пошаговая работа"), std::string::npos) << where;
    }
  }
};

// Step 0 is the state before any step, so each example is compared in 13 states, on two screens
// and in two layouts: 52 comparisons.
TEST_P(DiagramTextTest, BothScreensAgreeWithTheirPicturesStepByStep) {
  Load(GetParam());
  for (int step = 0; step <= 12; ++step) {
    for (const Screen& s : kScreens) {
      s.draw(p);
      s.values(p);
      s.paths(p);
      ExpectTextAgreesWithPicture(
          s, std::string(GetParam()) + " " + s.name + " after step " + std::to_string(step));
      // Every message carries a whole text screen, so the test stops at the first screen that
      // differs.
      if (HasFailure()) return;
    }
    // In step mode one call runs one microinstruction; the call after step 12 is not looked at any
    // more.
    RunMicroprogram(p);
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, DiagramTextTest,
                         ::testing::Values("add_with_carry.k04", "count_loop.k04",
                                           "shift_through_q.k04", "status_latch.k04",
                                           "subroutine.k04"),
                         [](const auto& test) {
                           // Test name suffixes may hold only letters and digits here:
                           // "add_with_carry.k04" becomes "addwithcarry".
                           std::string name = test.param;
                           name = name.substr(0, name.find('.'));
                           std::erase(name, '_');
                           return name;
                         });

// Steps redraw values and paths in place: the list keeps its length.
TEST(DrawingList, StaysAsLongAsTheScreenHoldsAcrossSteps) {
  auto owned = std::make_unique<Program>();
  Program& p = *owned;
  ASSERT_TRUE(LoadExample(p, "count_loop.k04"));
  ResetMachine(p, true);
  p.run.RunMode = RunModeKind::Step;
  p.run.DiagramMode = true;
  // The screen is drawn once, before the loop. If replaced glyphs stayed in the list, the nine
  // four-digit values alone would add 36 a step, 7200 over the 200 steps, far past the bound
  // below.
  DrawAluDiagram(p);
  ShowAluValues(p);
  ShowAluPaths(p);
  size_t longest = 0;
  for (int step = 0; step < 200; ++step) {
    RunMicroprogram(p);
    ShowAluValues(p);
    ShowAluPaths(p);
    longest = std::max(longest, p.graphics.frame().drawing.glyphs.size());
  }
  EXPECT_LT(longest, 1400u);
  const size_t rectangles = p.graphics.frame().drawing.rectangles.size();
  EXPECT_EQ(rectangles, 12u);  // frame, key bar and the ten blocks
}

TEST(DrawingList, BlackBlocksEraseAndSpacesDrawNothing) {
  Graphics g;
  // With this justification the coordinates are the top left corner of the first glyph.
  g.SetTextJustify(HorizontalJustify::Left, VerticalJustify::Top);
  g.SetColor(3);
  // The digits go to x = 16, 24 and 40; the space at 32 makes no entry, hence three glyphs.
  g.OutTextXY(16, 16, "01 1");
  ASSERT_EQ(g.frame().drawing.glyphs.size(), 3u);
  g.SetColor(0);
  g.OutTextXY(16, 16, "\xDB");  // full block in black over the first digit
  ASSERT_EQ(g.frame().drawing.glyphs.size(), 2u);
  EXPECT_EQ(g.frame().drawing.glyphs[0].character, '1');
  g.SetColor(4);
  g.OutTextXY(24, 16, "0");  // over the second: replaced, now red
  ASSERT_EQ(g.frame().drawing.glyphs.size(), 2u);
  EXPECT_EQ(g.frame().drawing.glyphs.back(), (DrawnGlyph{24, 16, '0', 4}));
  // Coordinates now count from (100, 100): the digit would cover x = 116 to 123, but the viewport
  // ends at 120.
  g.SetViewPort(100, 100, 120, 120, true);
  g.OutTextXY(16, 0, "1");  // cut by the clipping edge: pixels only
  EXPECT_EQ(g.frame().drawing.glyphs.size(), 2u);
  g.ClearDevice();
  EXPECT_TRUE(g.frame().drawing.glyphs.empty());
}

}  // namespace
}  // namespace k1804
