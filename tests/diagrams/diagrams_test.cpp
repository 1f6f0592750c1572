// The diagram screens: their drawing, values and paths, and the key loop.
#include <gtest/gtest.h>
#include <malloc.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "diagrams/diagram_drawing.h"
#include "diagrams/diagrams.h"
#include "editor/startup.h"
#include "hosts/script/script_host.h"
#include "platform/cp866.h"
#include "platform/fonts.h"
#include "run_screen/reset.h"

namespace k1804 {
namespace {

// Keys arrive in chunks: each blocking wait delivers the next chunk at once.
// Every wait while graphics is shown keeps a copy of the frame on show.
class FakeHost : public Host {
 public:
  // One entry for each blocking wait; next is the index of the entry to deliver.
  std::vector<std::string> chunks;
  size_t next = 0;
  // What EnterGraphics answers; false plays a machine that cannot show graphics.
  bool graphicsAvailable = true;
  bool inGraphics = false;
  // Turned off by the memory test, whose measurement the kept copies would spoil.
  bool keepScreens = true;
  int enters = 0, leaves = 0;
  // frames[0] is the screen before the first key, frames[i] the one shown after chunk i was
  // handled.
  std::vector<std::unique_ptr<Framebuffer>> frames;
  std::vector<std::unique_ptr<TextScreen>> texts;
  std::vector<std::string> beeps;

  void ShowText(const TextScreen& s) override {
    if (keepScreens) texts.push_back(std::make_unique<TextScreen>(s));
  }
  bool EnterGraphics() override {
    // Counted before the answer is known, so a refused attempt counts as well.
    ++enters;
    inGraphics = graphicsAvailable;
    return graphicsAvailable;
  }
  void ShowGraphics(const Framebuffer& f) override {
    if (keepScreens) frames.push_back(std::make_unique<Framebuffer>(f));
  }
  void LeaveGraphics() override {
    ++leaves;
    inGraphics = false;
  }
  void WaitForKeys(std::chrono::milliseconds timeout, KeyQueue& keys) override {
    // Without this return a poll in the middle of a step would take the chunk meant for the next
    // wait.
    if (timeout.count() == 0) return;  // a poll during a step finds nothing new
    // Running out of chunks is how most tests end: the exception leaves the key loop and is caught
    // in Run.
    if (next >= chunks.size()) throw SessionEnded{0};
    // The whole chunk is queued at once, so in " \x1bz" the Esc is already waiting while the step
    // begun by Space runs.
    for (char c : chunks[next++]) keys.PushByte(static_cast<uint8_t>(c));
  }
  void Beep(int hz, int ms) override {
    beeps.push_back(std::to_string(hz) + "/" + std::to_string(ms));
  }
  void Bell() override {}
};

const std::string kSpace = " ", kEnter = "\r", kEsc = "\x1b";

struct Fields {
  int BR = 0, CA = 2, ID = 1, M0 = 0, M1 = 0, IS = 0, C0 = 0, IF = 0, A = 0, B = 0, D = 0;
};

MicroWord Word(const Fields& f) {
  // Starts from all zeros, then every field of Fields is encoded, those left at their defaults
  // included.
  MicroWord w{};
  auto put = [&](FieldLayout field, int value) {
    EncodeField(w, field, static_cast<unsigned>(value));
  };
  put(FieldBR, f.BR);
  put(FieldCA, f.CA);
  put(FieldM1, f.M1);
  put(FieldID, f.ID);
  put(FieldM0, f.M0);
  put(FieldIS, f.IS);
  put(FieldC0, f.C0);
  put(FieldIF, f.IF);
  put(FieldA, f.A);
  put(FieldB, f.B);
  put(FieldD, f.D);
  return w;
}

// --- pixels ---

struct Origin {
  int x, y;
};
// Most positions in these tests count from the corner of the diagram area; kScreen serves the
// title and the key bar, which lie outside it.
constexpr Origin kArea{kDiagramAreaLeft, kDiagramAreaTop};
constexpr Origin kScreen{0, 0};

bool GlyphBit(uint8_t glyph, int column, int row) {
  return (FontVGA8[glyph][row] & (0x80 >> column)) != 0;
}

// Every pixel of the glyph in the cell at (left, top) has the color; exact:
// and every other pixel of the cell is black.
bool CellShows(const Framebuffer& f, uint8_t glyph, int left, int top, uint8_t color, bool exact) {
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column) {
      const uint8_t px = f.at(left + column, top + row);
      // A set pixel must have the color in both modes. An unset one matters only when exact, so
      // without exact a line running through the same cell is accepted.
      if (GlyphBit(glyph, column, row) ? px != color : exact && px != 0) return false;
    }
  return true;
}

// The text centred on x with its top at y, every glyph in the color.
// Only the first count characters are checked when count is given.
::testing::AssertionResult ShowsText(const Framebuffer& f, Origin o, int x, int y,
                                     std::string_view utf8, uint8_t color, bool exact = false,
                                     size_t count = std::string::npos) {
  // In CP866 each character is one byte, so size() counts cells; in UTF-8 the Cyrillic letters
  // would count twice and shift the text to the left.
  const std::string text = Cp866(utf8);
  // Half a cell is 4 pixels: "[0000]" centred on x = 199 has 6 characters and starts at 199 - 24 =
  // 175.
  const int left = o.x + x - 4 * static_cast<int>(text.size());
  // count shortens only the comparison; the centring above still uses the whole text, so the
  // checked part stays where it belongs.
  for (size_t i = 0; i < text.size() && i < count; ++i)
    if (!CellShows(f, static_cast<uint8_t>(text[i]), left + 8 * static_cast<int>(i), o.y + y, color,
                   exact))
      return ::testing::AssertionFailure()
             << "\"" << utf8 << "\" at (" << x << ", " << y << ") differs at character " << i;
  return ::testing::AssertionSuccess();
}

// Four digits written exactly, the old ones erased.
::testing::AssertionResult ShowsValue(const Framebuffer& f, int x, int y, std::string_view digits) {
  return ShowsText(f, kArea, x, y, digits, diagram::Idle, true);
}

// Both corners belong to the area, in coordinates of the diagram area.
bool AreaBlack(const Framebuffer& f, int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (f.at(kArea.x + x, kArea.y + y) != 0) return false;
  return true;
}

// The 19-character run-status field centred at (x, y).
bool StatusFieldBlank(const Framebuffer& f, int x, int y) {
  // 19 characters of 8 pixels are 152 pixels wide: 76 to the left of x, and x itself with the 75
  // after it.
  return AreaBlack(f, x - 76, y, x + 75, y + 7);
}

// x is the middle of the arrowhead's cell and y its top. In the names "from>to" is a path; a
// trailing < or > tells the two ends of one shift line apart.
struct Head {
  const char* name;
  int x, y;
  char glyph;
};

// Character codes of the font, which has arrows where ASCII has control codes.
constexpr char kDown = 31, kRight = 16, kLeftArrow = 17;

// Entries 9 and 10, A>out and F>out, are also used by index in OutputTakenFromRegisterA, so new
// entries belong behind them. The shift line heads are the ends of "◄─[0]─►": centred on 116 its
// seven cells start at 88, which puts the outer cells' middles at 92 and 140.
const std::vector<Head> kAluHeads = {
    {"F>shifter", 200, 15, kDown},      {"shifter>file", 200, 73, kDown},
    {"A>file", 131, 91, kRight},        {"B>file", 131, 123, kRight},
    {"D>sel", 123, 224, kDown},         {"A>sel", 159, 224, kDown},
    {"0>sel", 199, 224, kDown},         {"B>sel", 240, 224, kDown},
    {"Q>sel", 277, 224, kDown},         {"A>out", 143, 384, kDown},
    {"F>out", 200, 384, kDown},         {"Q>Qshifter", 475, 48, kDown},
    {"Qshifter>Qsel", 445, 110, kDown}, {"F>Qsel", 505, 110, kDown},
    {"PR3<", 92, 37, kLeftArrow},       {"PR3>", 140, 37, kRight},
    {"PR0<", 258, 37, kLeftArrow},      {"PR0>", 306, 37, kRight},
    {"PQ3<", 365, 70, kLeftArrow},      {"PQ3>", 413, 70, kRight},
    {"PQ0<", 535, 70, kLeftArrow},      {"PQ0>", 583, 70, kRight},
};

// in0 to in3 are the inputs of the address selector, 80 pixels apart: register C, the stack,
// register R and the external address. The push head sits above the stack, in line with in1.
const std::vector<Head> kSequencerHeads = {
    {"in0", 265, 331, kDown}, {"in1", 345, 331, kDown},  {"in2", 425, 331, kDown},
    {"in3", 505, 331, kDown}, {"push", 345, 235, kDown},
};

bool HeadIn(const Framebuffer& f, const Head& h, uint8_t color) {
  // Not exact, as a line may share the cell with the head. A false result means another color or
  // no head at all.
  return CellShows(f, static_cast<uint8_t>(h.glyph), kArea.x + h.x - 4, kArea.y + h.y, color,
                   false);
}

// Arrowheads named in red are red, all others cyan.
void ExpectHeads(const Framebuffer& f, const std::vector<Head>& heads,
                 const std::set<std::string>& red, const std::string& context) {
  // Every head is checked in each call, so a path wrongly left red is reported as well as one that
  // failed to turn red.
  for (const Head& h : heads) {
    const bool isRed = red.count(h.name) > 0;
    EXPECT_TRUE(HeadIn(f, h, isRed ? diagram::Active : diagram::Idle))
        << context << ": " << h.name << " should be " << (isRed ? "red" : "cyan");
  }
}

// Positions of the four-digit values of the ALU screen.
const std::map<std::string, std::pair<int, int>> kAluValues = {
    {"shifter", {199, 57}}, {"APort", {158, 192}}, {"BPort", {240, 192}},
    {"R", {158, 267}},      {"S", {240, 267}},     {"F", {199, 368}},
    {"Y", {199, 425}},      {"Q", {474, 200}},     {"Qshifter", {444, 88}}};

// The centres serve both the placeholder and the digits: for C at 264 "[0000]" starts at 240 and
// "0000" at 248, just inside the brackets.
const std::map<std::string, std::pair<int, int>> kSequencerValues = {
    {"C", {264, 195}}, {"stack", {344, 307}}, {"Y", {384, 394}}, {"R", {424, 195}}};

::testing::AssertionResult ValueIs(const Framebuffer& f,
                                   const std::map<std::string, std::pair<int, int>>& fields,
                                   const std::string& name, std::string_view digits) {
  // at() throws for a name missing from the map, so a misspelt field cannot pass.
  const auto [x, y] = fields.at(name);
  auto r = ShowsValue(f, x, y, digits);
  if (!r) r << " (" << name << " should read " << digits << ")";
  return r;
}

// The usual course of a test: Store fills the microprogram, Run feeds the keys to the diagrams,
// and Frame(i) is what was on show after key chunk i.
class DiagramsTest : public ::testing::Test {
 protected:
  // host comes before owned, which is built with its address, and owned before p, which refers to
  // it.
  FakeHost host;
  std::unique_ptr<Program> owned = std::make_unique<Program>(&host);
  Program& p = *owned;

  // Tests that loop over cases call this again for each case. They also assign a new FakeHost to
  // host, which keeps its address, the one the Program was given.
  void SetUp() override { ResetMachine(p, true); }

  void Store(int address, const Fields& f) {
    p.store.ControlStore[address] = Word(f);
    p.store.RowStoredMarks[address] = true;
    // Refreshed after the word and its mark are in place, since it works from the store as it then
    // stands; a run ends by passing the last used row.
    FindLastUsedRow(p.store);
  }

  // Runs the diagrams on the keys; running out of keys ends the session
  // with the diagrams still on show.
  void Run(std::vector<std::string> keys) {
    // host.next is not set back here, so a second Run in one test needs a fresh host first.
    host.chunks = std::move(keys);
    try {
      ShowStructureDiagrams(p);
    } catch (const SessionEnded&) {
    }
  }

  const Framebuffer& Frame(size_t i) {
    // The failed check gives a readable message and does not stop; at() on the next line then
    // throws instead of reading past the end.
    EXPECT_LT(i, host.frames.size());
    return *host.frames.at(i);
  }

  // Column and row count from one, as for the cursor; the screen's cells count from zero.
  std::string TextAt(int column, int row, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
      out += static_cast<char>(p.console.screen().at(column - 1 + i, row - 1).character);
    return Cp866ToUtf8(out);
  }
};

// --- the ALU screen ---

TEST(DiagramsAfterStartUp, AluScreenShowsZerosCyanPathsAndNoStatus) {
  // The keys run out while the diagrams are open, so the session ends with graphics still on show.
  const ScriptSession s = RunScript("Space F7");
  ASSERT_TRUE(s.host->graphicsMode());
  const Framebuffer& f = s.program->graphics.frame();
  EXPECT_TRUE(ShowsText(f, kScreen, 319, 2, "Структурная схема СМП К1804ВС1", 15));
  EXPECT_TRUE(ShowsText(f, kScreen, 319, 469,
                        "Space - пошаговая работа  Esc - закрыть  Enter - далее", 15));
  // Corners of the frame and of the key bar in the bright color, then one pixel of the inside that
  // must stay black.
  EXPECT_EQ(f.at(0, 12), 15);
  EXPECT_EQ(f.at(639, 467), 15);
  EXPECT_EQ(f.at(639, 479), 15);
  EXPECT_EQ(f.at(320, 300), 0);
  for (const auto& [name, pos] : kAluValues) EXPECT_TRUE(ValueIs(f, kAluValues, name, "0000"));
  for (auto [x, y] : {std::pair{116, 37}, {282, 37}, {389, 70}, {559, 70}})
    EXPECT_TRUE(ShowsText(f, kArea, x, y, "◄─[0]─►", diagram::Idle));
  for (int y : {295, 314, 333, 352})
    EXPECT_TRUE(ShowsText(f, kArea, 83, y, "◄── ─[0]─", diagram::Idle));
  EXPECT_TRUE(ShowsText(f, kArea, 313, 300, "─[0]──", diagram::Idle));
  EXPECT_TRUE(ShowsText(f, kArea, 87, 91, "[0000]═════►", diagram::Idle));
  EXPECT_TRUE(ShowsText(f, kArea, 87, 123, "[0000]═════►", diagram::Idle));
  EXPECT_TRUE(ShowsText(f, kArea, 82, 200, "[0000]════╗", diagram::Idle));
  // No red names: before the first step every path is cyan.
  ExpectHeads(f, kAluHeads, {}, "start-up");
  EXPECT_TRUE(StatusFieldBlank(f, 514, 425));
}

TEST(DiagramsAfterStartUp, EscBringsBackTheMainScreenInStepMode) {
  // The same session without the visit to the diagrams is the reference for every cell of the text
  // screen.
  const ScriptSession before = RunScript("Space");
  const ScriptSession after = RunScript("Space F7 Enter Esc");
  EXPECT_FALSE(after.host->graphicsMode());
  const TextScreen& a = after.program->console.screen();
  const TextScreen& b = before.program->console.screen();
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) {
      // Cells 64 to 78 of row 5 are the 15 characters of the mode box, the one place where the two
      // sessions may differ; its text is checked below.
      if (row == 5 && column >= 64 && column < 79) continue;  // the mode box
      EXPECT_EQ(a.at(column, row), b.at(column, row)) << column + 1 << "," << row + 1;
    }
  std::string box;
  for (int column = 64; column < 79; ++column) box += static_cast<char>(a.at(column, 5).character);
  EXPECT_EQ(Cp866ToUtf8(box), "   пошаговый   ");
  EXPECT_EQ(after.program->run.RunMode, RunModeKind::Step);
  EXPECT_EQ(a.cursorColumn, b.cursorColumn);
  EXPECT_EQ(a.cursorRow, b.cursorRow);
  EXPECT_TRUE(a.cursorVisible);
}

TEST_F(DiagramsTest, AluDiagramDrawnAloneHasPlaceholdersAndNoPathArrowheads) {
  // Values and path marks are set on purpose: the bare drawing must ignore them and show "[0000]"
  // and no path heads.
  p.machine.F = 15;
  p.machine.Q = 9;
  ClearPathMarks(p.pathMarks);
  p.pathMarks.bits = kAllPathMarks;
  DrawAluDiagram(p);
  const Framebuffer& f = p.graphics.frame();
  for (const auto& [name, pos] : kAluValues)
    EXPECT_TRUE(ShowsText(f, kArea, pos.first, pos.second, "[0000]", diagram::Idle)) << name;
  for (int y : {295, 314, 333, 352})
    EXPECT_TRUE(ShowsText(f, kArea, 83, y, "◄── ─[0]─", diagram::Idle));
  EXPECT_TRUE(ShowsText(f, kArea, 313, 300, "─[0]──", diagram::Idle));
  for (const Head& h : kAluHeads) {
    const std::string name = h.name;
    // "[0000]═════►" centred on 87 starts at 39, so its twelfth cell has its middle at 131,
    // exactly where these two heads are.
    if (name == "A>file" || name == "B>file") continue;  // part of the address lines
    EXPECT_FALSE(HeadIn(f, h, diagram::Idle)) << name;
    EXPECT_FALSE(HeadIn(f, h, diagram::Active)) << name;
  }
  // Static arrowheads and the blocks are there.
  EXPECT_TRUE(ShowsText(f, kArea, 159, 150, "▼", diagram::Idle));
  EXPECT_TRUE(ShowsText(f, kArea, 200, 441, "▼", diagram::Idle));
  EXPECT_TRUE(ShowsText(f, kArea, 199, 406, "селектор выходных данных", diagram::Idle));
  EXPECT_TRUE(ShowsText(f, kArea, 474, 181, "регистр Q", diagram::Idle));
  EXPECT_EQ(f.at(kArea.x + 144, kArea.y + 23), diagram::Idle);
  EXPECT_EQ(f.at(kArea.x + 529, kArea.y + 197), diagram::Idle);
  // The state the drawing leaves behind: cyan as the color and the viewport on the diagram area.
  EXPECT_EQ(p.graphics.GetColor(), diagram::Idle);
  EXPECT_EQ(p.graphics.GetViewSettings().x1, kDiagramAreaLeft);
  EXPECT_EQ(p.graphics.GetViewSettings().y2, kDiagramAreaBottom);
}

// word goes to address 0; red names the heads that are red after that single step.
struct AluStepCase {
  const char* name;
  Fields word;
  std::set<std::string> red;
};

TEST_F(DiagramsTest, AluPathsOfOneStep) {
  // IS decides which selector inputs are red, ID what happens to the result. B>file is red when B
  // is read as a source and also when the result is written to it: with IS = 7, ID = 5 B is no
  // source, yet its address is needed for the write. ID = 0 loads only Q, so F>Qsel is red and
  // B>file is not.
  const AluStepCase cases[] = {
      {"IS1 IF0 ID3",
       {.ID = 3, .IS = 1, .IF = 0, .A = 1, .B = 2},
       {"A>file", "B>file", "A>sel", "B>sel", "shifter>file", "F>out"}},
      {"IS1 ID1: B read, not written",
       {.ID = 1, .IS = 1},
       {"A>file", "B>file", "A>sel", "B>sel", "F>out"}},
      {"IS0 ID0: Q loaded", {.ID = 0, .IS = 0}, {"A>file", "A>sel", "Q>sel", "F>out", "F>Qsel"}},
      {"IS7 ID5: D and zero, register shifted right",
       {.ID = 5, .IS = 7},
       {"D>sel", "0>sel", "F>shifter", "shifter>file", "B>file", "F>out", "PR3>", "PR0>"}},
      {"IS6 ID6: both shifted left",
       {.ID = 6, .IS = 6},
       {"D>sel", "Q>sel", "F>shifter", "shifter>file", "B>file", "F>out", "Q>Qshifter",
        "Qshifter>Qsel", "PR3<", "PR0<", "PQ3<", "PQ0<"}},
      {"IS4 ID7: zero and A, register shifted left",
       {.ID = 7, .IS = 4},
       {"0>sel", "A>sel", "A>file", "F>shifter", "shifter>file", "B>file", "F>out", "PR3<",
        "PR0<"}},
  };
  for (const AluStepCase& c : cases) {
    // Each case starts from a reset machine and an empty list of frames.
    SetUp();
    host = FakeHost{};
    Store(0, c.word);
    Run({kSpace});
    // One frame before the key and one after it.
    ASSERT_EQ(host.frames.size(), 2u) << c.name;
    ExpectHeads(Frame(1), kAluHeads, c.red, c.name);
  }
}

TEST_F(DiagramsTest, AluValuesOfAStep) {
  // R1 := D + 0 = 9 with C0 = 1 giving 10, then shown from address 1.
  Store(0, {.ID = 3, .IS = 7, .C0 = 1, .IF = 0, .B = 1, .D = 9});
  // IS = 1 adds registers 1 and 2, so D = 6 shows on its input line only and must not reach R,
  // which reads 10 from register 1.
  Store(1, {.ID = 3, .IS = 1, .IF = 0, .A = 1, .B = 2, .D = 6});
  Run({kSpace, kSpace});
  // 1001 + 0 + 1 = 1010; ID = 3 does not shift, so the shifter passes the same digits on.
  const Framebuffer& first = Frame(1);
  EXPECT_TRUE(ShowsText(first, kArea, 82, 200, "[1001]════╗", diagram::Idle));
  EXPECT_TRUE(ShowsText(first, kArea, 313, 300, "─[1]──", diagram::Idle));
  EXPECT_TRUE(ValueIs(first, kAluValues, "R", "1001"));
  EXPECT_TRUE(ValueIs(first, kAluValues, "F", "1010"));
  EXPECT_TRUE(ValueIs(first, kAluValues, "shifter", "1010"));
  const Framebuffer& f = Frame(2);
  // The ► ends are red: this step used both addresses.
  EXPECT_TRUE(ShowsText(f, kArea, 87, 91, "[0001]═════►", diagram::Idle, false, 11));
  EXPECT_TRUE(ShowsText(f, kArea, 87, 123, "[0010]═════►", diagram::Idle, false, 11));
  EXPECT_TRUE(ShowsText(f, kArea, 82, 200, "[0110]════╗", diagram::Idle));
  EXPECT_TRUE(ShowsText(f, kArea, 313, 300, "─[0]──", diagram::Idle)) << "old digit erased";
  EXPECT_TRUE(ValueIs(f, kAluValues, "APort", "1010"));
  EXPECT_TRUE(ValueIs(f, kAluValues, "BPort", "0000"));
  EXPECT_TRUE(ValueIs(f, kAluValues, "R", "1010"));
  EXPECT_TRUE(ValueIs(f, kAluValues, "S", "0000"));
  EXPECT_TRUE(ValueIs(f, kAluValues, "F", "1010"));
  EXPECT_TRUE(ValueIs(f, kAluValues, "Y", "1010"));
  // Neither step loads Q or shifts it, so this field still has its zeros.
  EXPECT_TRUE(ShowsText(f, kArea, 444, 88, "[0000]", diagram::Idle, true));
}

TEST_F(DiagramsTest, FlagsAndShiftLinesShowTheirBits) {
  // 15 + 1 = 0 with carry; then shifted right, PR0 takes the low bit of F.
  Store(0, {.ID = 5, .IS = 7, .C0 = 1, .IF = 0, .B = 1, .D = 15});
  Run({kSpace});
  const Framebuffer& f = Frame(1);
  const MachineState& m = p.machine;
  // For v = 1 this gives "◄── ─[1]─", the text of a flag output as drawn.
  auto flag = [](uint8_t v) { return std::string("◄── ─[") + char('0' + v) + "]─"; };
  EXPECT_TRUE(ShowsText(f, kArea, 83, 295, flag(m.CY), diagram::Idle));
  EXPECT_TRUE(ShowsText(f, kArea, 83, 314, flag(m.OVR), diagram::Idle));
  EXPECT_TRUE(ShowsText(f, kArea, 83, 333, flag(m.F3), diagram::Idle));
  EXPECT_TRUE(ShowsText(f, kArea, 83, 352, flag(m.Z), diagram::Idle));
  // The checks above compare the screen with the machine; these two pin the machine itself. 15 + 0
  // + 1 = 16 leaves F = 0 in four bits with a carry.
  EXPECT_EQ(m.CY, 1);
  EXPECT_EQ(m.Z, 1);
  auto bit = [&](int x, int y, uint8_t v) {
    // The digit is the middle one of the seven cells of "◄─[0]─►", so it has the same centre as
    // the whole text; exact shows that no other digit lies beneath it.
    return ShowsText(f, kArea, x, y, std::string(1, char('0' + v)), diagram::Idle, true);
  };
  EXPECT_TRUE(bit(116, 37, m.PR3));
  EXPECT_TRUE(bit(282, 37, m.PR0));
  EXPECT_TRUE(bit(389, 70, m.PQ3));
  EXPECT_TRUE(bit(559, 70, m.PQ0));
}

TEST_F(DiagramsTest, ShiftRightThenNoShiftTurnsEverythingCyanAgain) {
  // ID = 4 shifts the register and Q to the right, ID = 1 shifts nothing: the eight heads of the
  // shift paths have to return to cyan in the second frame, while B>file stays red because B is
  // still read.
  Store(0, {.ID = 4, .IS = 3});
  Store(1, {.ID = 1, .IS = 3});
  Run({kSpace, kSpace});
  ExpectHeads(Frame(1), kAluHeads,
              {"0>sel", "B>sel", "B>file", "F>out", "F>shifter", "shifter>file", "Q>Qshifter",
               "Qshifter>Qsel", "PR3>", "PR0>", "PQ3>", "PQ0>"},
              "ID 4");
  ExpectHeads(Frame(2), kAluHeads, {"0>sel", "B>sel", "B>file", "F>out"}, "ID 1");
}

TEST_F(DiagramsTest, OutputTakenFromRegisterA) {
  Store(0, {.ID = 3, .IS = 7, .IF = 0, .B = 1, .D = 5});  // R1 := 5
  Store(1, {.ID = 2, .IS = 4, .IF = 4, .A = 1, .B = 3});  // F := 0 and R1 = 0, Y := R1
  // After the second step F is 0000 and register 1 is 0101, so the digits of Y alone tell which of
  // the two was put out.
  Run({kSpace, kSpace});
  const Framebuffer& f = Frame(2);
  EXPECT_TRUE(ValueIs(f, kAluValues, "Y", "0101"));
  EXPECT_TRUE(ValueIs(f, kAluValues, "F", "0000"));
  EXPECT_TRUE(HeadIn(f, kAluHeads[9], diagram::Active)) << "A>out";
  EXPECT_TRUE(HeadIn(f, kAluHeads[10], diagram::Idle)) << "F>out";
}

TEST_F(DiagramsTest, SpaceWithAnEmptyMicroprogramDoesNothing) {
  // The length is needed in std::string("\0\x40", 2): the literal begins with a zero byte and
  // would otherwise give an empty string. Those two bytes are one key of the kind that is sent as
  // zero and a code.
  Run({kSpace, "a", std::string("\0\x40", 2)});
  // Keys without effect still lead to another wait and so to another frame, which must equal the
  // first pixel for pixel.
  ASSERT_EQ(host.frames.size(), 4u);
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(Frame(i).pixels, Frame(0).pixels) << i;
  EXPECT_TRUE(host.beeps.empty());
  EXPECT_FALSE(p.run.RunStarted);
}

TEST_F(DiagramsTest, OtherKeysAreIgnored) {
  // With a word stored a run would be possible, so RunStarted staying false shows that these keys
  // do not begin one.
  Store(0, {.ID = 3, .IS = 1});
  Run({"a", std::string("\0\x40", 2), "0"});
  ASSERT_EQ(host.frames.size(), 4u);
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(Frame(i).pixels, Frame(0).pixels) << i;
  EXPECT_FALSE(p.run.RunStarted);
  EXPECT_TRUE(host.inGraphics);
}

TEST_F(DiagramsTest, RunPastTheEndThenAFreshStartOnTheAluScreen) {
  Store(0, {.CA = 2});
  Store(1, {.CA = 2});
  Run({kSpace, kSpace, kSpace});
  EXPECT_TRUE(StatusFieldBlank(Frame(1), 514, 425));
  // The second step goes from address 1 to 2, past the last stored word.
  EXPECT_TRUE(ShowsText(Frame(2), kArea, 514, 425, "Программа выполнена", diagram::Idle));
  EXPECT_TRUE(StatusFieldBlank(Frame(3), 514, 425)) << "the fresh run's step clears it";
  EXPECT_EQ(host.beeps.size(), 3u);
}

TEST_F(DiagramsTest, NamedMicroprogramBackAtItsStart) {
  for (bool unnamed : {false, true}) {
    SetUp();
    host = FakeHost{};
    p.files.FileUnnamed = unnamed;
    Store(0, {.CA = 2});
    // Address 0 goes on to 1, and 1 jumps back to 0, so the second frame shows the run at its
    // start address again.
    Store(1, {.BR = 0, .CA = 1});  // J 0
    Run({kSpace, kSpace});
    if (unnamed) {
      EXPECT_TRUE(StatusFieldBlank(Frame(2), 514, 425));
    } else {
      // The text is padded from 16 to 19 characters, the width of the field, so that it starts at
      // the same pixel as "Программа выполнена".
      EXPECT_TRUE(ShowsText(Frame(2), kArea, 514, 425, "Начало программы   ", diagram::Idle));
    }
  }
}

// --- the sequencer screen ---

struct SequencerStep {
  // The red heads and the digits of C, the stack top, Y and R expected after one step.
  const char* name;
  std::set<std::string> red;
  const char *c, *stack, *y, *r;
};

TEST_F(DiagramsTest, SequencerAfterPushContJsRtnJv) {
  Store(0, {.CA = 9});           // PUSH: 1 pushed
  Store(1, {.CA = 2});           // CONT
  Store(2, {.BR = 5, .CA = 5});  // JS 5: 3 pushed
  Store(3, {.CA = 3});           // JV: to the external address 0
  Store(5, {.CA = 6});           // RTN: back to 3
  // Enter changes to the sequencer screen. The words then run at addresses 0, 1, 2, 5 and 3, not
  // in the order they were stored.
  Run({kEnter, kSpace, kSpace, kSpace, kSpace, kSpace});
  ASSERT_EQ(host.frames.size(), 7u);
  const Framebuffer& fresh = Frame(1);
  EXPECT_TRUE(ShowsText(fresh, kScreen, 319, 2, "Структурная схема СУА К1804ВУ1", 15));
  EXPECT_TRUE(ShowsText(fresh, kScreen, 319, 469,
                        "Space - пошаговая работа  Esc - закрыть  Enter - назад", 15));
  EXPECT_TRUE(ShowsText(fresh, kArea, 64, 20, "Внеш.адр.[0000]", diagram::Idle));
  ExpectHeads(fresh, kSequencerHeads, {}, "fresh");
  // In the order of execution. C is always Y + 1: JS goes to 0101 and C shows 0110. R shows the BR
  // field of the word just run, and after RTN the stack top is again the 1 that PUSH left.
  const SequencerStep steps[] = {
      {"PUSH", {"push"}, "0010", "0001", "0001", "0000"},
      {"CONT", {"in0"}, "0011", "0001", "0010", "0000"},
      {"JS", {"in2", "push"}, "0110", "0011", "0101", "0101"},
      {"RTN", {"in1"}, "0100", "0001", "0011", "0000"},
      {"JV", {"in3"}, "0001", "0001", "0000", "0000"},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    const SequencerStep& s = steps[i];
    // Frame 0 is the ALU screen and frame 1 the sequencer before any step, so step i is in frame i
    // + 2.
    const Framebuffer& f = Frame(i + 2);
    ExpectHeads(f, kSequencerHeads, s.red, s.name);
    EXPECT_TRUE(ValueIs(f, kSequencerValues, "C", s.c)) << s.name;
    EXPECT_TRUE(ValueIs(f, kSequencerValues, "stack", s.stack)) << s.name;
    EXPECT_TRUE(ValueIs(f, kSequencerValues, "Y", s.y)) << s.name;
    EXPECT_TRUE(ValueIs(f, kSequencerValues, "R", s.r)) << s.name;
    EXPECT_TRUE(StatusFieldBlank(f, 513, 424)) << s.name;
  }
}

TEST_F(DiagramsTest, SequencerDiagramDrawnAlone) {
  // A counter other than zero, which the bare drawing must not show in C or Y.
  p.machine.MicroCounter = 9;
  DrawSequencerDiagram(p);
  const Framebuffer& f = p.graphics.frame();
  EXPECT_TRUE(ShowsText(f, kArea, 64, 20, "Внеш.адр.[0000]", diagram::Idle));
  EXPECT_TRUE(ShowsText(f, kArea, 64, 38, "Поле BR(R3..R0)", diagram::Idle));
  for (const auto& [name, pos] : kSequencerValues)
    EXPECT_TRUE(ShowsText(f, kArea, pos.first, pos.second, "[0000]", diagram::Idle)) << name;
  ExpectHeads(f, kSequencerHeads, {}, "drawn alone");
  EXPECT_TRUE(ShowsText(f, kArea, 384, 365, "селектор источника адреса", diagram::Idle));
  EXPECT_TRUE(ShowsText(f, kArea, 424, 177, " регистр R ", diagram::Idle));
  EXPECT_TRUE(ShowsText(f, kArea, 415, 411, "Y3..Y0", diagram::Idle));
  EXPECT_TRUE(ShowsText(f, kArea, 265, 75, "▼", diagram::Idle));
  EXPECT_EQ(f.at(kArea.x + 224, kArea.y + 339), diagram::Idle);
  EXPECT_EQ(f.at(kArea.x + 544, kArea.y + 391), diagram::Idle);
  // Control lines leave a cell for the buses that cross them.
  const uint8_t line = 196;
  auto lineAt = [&](int x, int y) {
    return CellShows(f, line, kArea.x + x - 4, kArea.y + y, diagram::Idle, false);
  };
  // 152, 160 and 168 are the middles of three neighbouring cells: the line is there on both sides,
  // and the cell between them is left to the bus.
  for (int y : {98, 257, 281, 353, 377}) {
    EXPECT_TRUE(lineAt(152, y)) << y;
    EXPECT_FALSE(lineAt(160, y)) << "feedback bus crossing at " << y;
    EXPECT_TRUE(lineAt(168, y)) << y;
  }
  for (int y : {257, 281}) {
    EXPECT_TRUE(lineAt(256, y)) << y;
    EXPECT_FALSE(lineAt(264, y)) << "bus from register C crossing at " << y;
    EXPECT_TRUE(lineAt(272, y)) << y;
  }
}

TEST_F(DiagramsTest, SequencerShowsTheExternalAddress) {
  p.machine.ExternalAddress = 6;
  Run({kEnter});
  EXPECT_TRUE(ShowsText(Frame(1), kArea, 64, 20, "Внеш.адр.[0110]", diagram::Idle));
  // The 15 characters centred on 64 start at 4 and the digits are the 11th to 14th, from 84 to
  // 115, hence the centre 100.
  EXPECT_TRUE(ShowsText(Frame(1), kArea, 100, 20, "0110", diagram::Idle, true));
}

TEST_F(DiagramsTest, SequencerRunPastTheEnd) {
  Store(0, {.CA = 2});
  Store(1, {.CA = 2});
  Run({kEnter, kSpace, kSpace});
  const Framebuffer& f = Frame(3);
  EXPECT_TRUE(ShowsText(f, kArea, 513, 424, "Программа выполнена", diagram::Idle));
  EXPECT_TRUE(ValueIs(f, kSequencerValues, "Y", "0000")) << "back at the start address";
  // The last word is CONT, which by itself would show in0; the return to the start address comes
  // through the external input instead.
  ExpectHeads(f, kSequencerHeads, {"in3"}, "past the end");
}

TEST_F(DiagramsTest, NamedMicroprogramHasTheExternalInputRedBeforeAnyStep) {
  // In an unnamed microprogram no head is red at this point, as the frame "fresh" in
  // SequencerAfterPushContJsRtnJv shows.
  p.files.FileUnnamed = false;
  ResetMachine(p, false);
  Store(0, {.CA = 2});
  Run({kEnter});
  ExpectHeads(Frame(1), kSequencerHeads, {"in3"}, "named, no step");
}

TEST_F(DiagramsTest, RegisterCWrapsAfterAddressFifteen) {
  p.machine.MicroCounter = 15;
  // Set by hand, as the drawing functions are called directly here and no key loop starts a run.
  p.run.RunStarted = true;
  DrawSequencerDiagram(p);
  ShowSequencerValues(p);
  ShowSequencerPaths(p);
  // 15 + 1 = 16 does not fit into four bits and shows as 0000.
  EXPECT_TRUE(ValueIs(p.graphics.frame(), kSequencerValues, "C", "0000"));
  EXPECT_TRUE(ValueIs(p.graphics.frame(), kSequencerValues, "Y", "1111"));
}

TEST(StackTop, ReadsWithoutPopping) {
  MachineState m;
  m.AddressStack = {7, 6, 5, 4, 9};
  // The top is the entry after the pointer: 3 gives entry 4, which is 9, and 0 gives entry 1,
  // which is 6. 255 wraps to entry 0, and 4 points behind the five values set and gives 0.
  const std::pair<uint8_t, uint8_t> cases[] = {{3, 9}, {2, 4}, {0, 6}, {255, 7}, {4, 0}};
  for (auto [pointer, top] : cases) {
    m.StackPointer = pointer;
    EXPECT_EQ(diagram::StackTop(m), top) << int(pointer);
  }
}

// --- the key loop ---

TEST_F(DiagramsTest, EnterEnterRedrawsTheAluScreenFromScratch) {
  Store(0, {.ID = 4, .IS = 1, .IF = 0, .A = 1, .B = 2, .D = 3});
  Run({kSpace, kEnter, kEnter});
  ASSERT_EQ(host.frames.size(), 4u);
  // Makes sure Enter did change the screen; otherwise the equality below would hold without any
  // redrawing.
  EXPECT_NE(Frame(2).pixels, Frame(1).pixels);
  // Equal in every pixel: nothing of the sequencer screen remains, and the values and red paths of
  // the step are back.
  EXPECT_EQ(Frame(3).pixels, Frame(1).pixels);
}

TEST_F(DiagramsTest, EscDuringAStepAbandonsItAndClosesTheDiagrams) {
  Store(0, {.ID = 3, .IS = 7, .B = 1, .D = 5});
  // One chunk, so that Esc is in the queue before the step has finished.
  Run({kSpace + kEsc + "z"});
  EXPECT_EQ(host.enters, 1);
  EXPECT_EQ(host.leaves, 1);
  EXPECT_FALSE(host.inGraphics);
  EXPECT_FALSE(p.run.DiagramMode);
  // A completed step would have put 5 into register 1.
  EXPECT_EQ(p.machine.RegisterFile[1], 0) << "the step was abandoned";
  EXPECT_EQ(p.machine.MicroCounter, 0);
  EXPECT_TRUE(p.console.keys().Empty()) << "keys after Esc are flushed";
  // The diagrams closed without waiting again, so only the first screen was ever shown.
  EXPECT_EQ(host.frames.size(), 1u);
}

TEST_F(DiagramsTest, LeavingRestoresTheTextScreenAndRedrawsItsFields) {
  Store(0, {.ID = 3, .IS = 7, .B = 1, .D = 5});
  Store(1, {.CA = 2});
  Store(2, {.CA = 2});
  p.run.RunMode = RunModeKind::Automatic;
  // Text that no part of the program redraws; it can be there afterwards only if the screen was
  // saved and restored.
  p.console.MoveCursor(30, 20);
  p.console.WriteText("scribble");
  const auto before = p.console.screen().cells;
  // Two steps, one on each screen, take the run to address 2, the "0010" expected in the status
  // panel.
  Run({kSpace, kEnter, kSpace, kEsc});
  EXPECT_FALSE(host.inGraphics);
  EXPECT_EQ(p.run.RunMode, RunModeKind::Step);
  EXPECT_FALSE(p.run.DiagramMode);
  EXPECT_TRUE(p.console.screen().cursorVisible);
  EXPECT_EQ(TextAt(30, 20, 8), "scribble");
  EXPECT_EQ(TextAt(65, 6, 15), "   пошаговый   ");
  // Cell (64, 5) is column 65 of row 6, the first one of the box; 0x2F is bright white on green.
  EXPECT_EQ(p.console.screen().at(64, 5).attribute, 0x2F);
  EXPECT_EQ(TextAt(58, 12, 4), "0010") << "status panel: the address";
  EXPECT_EQ(TextAt(58, 23, 20), std::string(20, ' '));
  int markers = 0;
  // The 16 addresses have rows 8 to 23, so address 2 has its marker in row 10. Counting over all
  // rows also finds an old marker that was not erased.
  for (int row = 8; row <= 23; ++row)
    if (TextAt(11, row, 2) == "═►") {
      ++markers;
      EXPECT_EQ(row, 8 + p.machine.MicroCounter);
    }
  EXPECT_EQ(markers, 1);
  // Only the redrawn fields differ from the screen as it was.
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 50; ++column)
      if (column != 10 && column != 11) {
        EXPECT_EQ(p.console.screen().at(column, row), before[row][column]) << column << "," << row;
      }
}

TEST_F(DiagramsTest, MarkerAfterLeavingFollowsTheRunState) {
  struct Case {
    bool edited, started, marker;
  };
  // The marker is missing in one combination only: edited since the start and no run under way.
  // Address 3 puts it in row 8 + 3 = 11.
  for (const Case c : {Case{false, false, true}, Case{false, true, true}, Case{true, true, true},
                       Case{true, false, false}}) {
    SetUp();
    host = FakeHost{};
    p.machine.MicroCounter = 3;
    p.machine.RunStartAddress = 3;
    p.machine.StopAddress = 3;
    p.run.EditedSinceStart = c.edited;
    p.run.RunStarted = c.started;
    Store(5, {.CA = 2});
    Run({kEsc});
    EXPECT_EQ(TextAt(11, 11, 2) == "═►", c.marker) << c.edited << c.started;
  }
}

TEST_F(DiagramsTest, WithoutGraphicsAnErrorWindowAndBackToTheEditorUnchanged) {
  for (bool runUnderWay : {false, true}) {
    SCOPED_TRACE(runUnderWay ? "run under way, marker shown" : "no run, no marker");
    SetUp();
    host = FakeHost{};
    host.graphicsAvailable = false;
    Store(0, {.CA = 2});
    Store(5, {.CA = 2});
    p.run.RunMode = RunModeKind::Automatic;
    p.machine.MicroCounter = 4;
    p.run.RunStarted = runUnderWay;
    // Colors, cursor and marker are put into a known state first, so that the comparisons at the
    // end show whether the message window gave all of it back.
    SetColors(p.console, 15, 2);
    if (runUnderWay) {
      // Row 12 belongs to address 4, the counter set above.
      p.console.MoveCursor(11, 12);
      p.console.WriteText(Cp866("═►"));
    }
    p.console.MoveCursor(53, 8);
    const auto before = p.console.screen().cells;
    const ScreenState stateBefore = SaveScreenState(p.console);
    // "x" closes the message. "y" must still be unread afterwards, which host.next shows.
    host.chunks = {"x", "y"};
    // Called directly, not through Run: without graphics it has to return by itself, and an
    // exception should fail the test.
    ShowStructureDiagrams(p);
    ASSERT_EQ(host.texts.size(), 1u) << "one wait, for the key that closes the message";
    const TextScreen& shown = *host.texts[0];
    auto shownText = [&](int column, int row, int count) {
      std::string out;
      for (int i = 0; i < count; ++i)
        out += static_cast<char>(shown.at(column - 1 + i, row - 1).character);
      return Cp866ToUtf8(out);
    };
    EXPECT_EQ(shownText(22, 15, 15), "Ошибка графики:");
    EXPECT_EQ(shownText(30, 13, 8), " ОШИБКА ");
    // Cell (21, 14) is the first letter of the message, yellow on magenta; the next check takes a
    // cell from the row of the window's title.
    EXPECT_EQ(shown.at(21, 14).attribute, 0x5E);
    EXPECT_EQ(shown.at(19, 12).attribute, 0x0F);
    EXPECT_TRUE(host.frames.empty());
    // Graphics mode was never entered, so there is nothing to leave.
    EXPECT_EQ(host.leaves, 0);
    EXPECT_EQ(p.console.screen().cells, before);
    EXPECT_FALSE(p.run.DiagramMode);
    EXPECT_EQ(p.run.RunMode, RunModeKind::Automatic);
    EXPECT_EQ(p.run.RunStarted, runUnderWay);
    EXPECT_FALSE(p.windowSlots[window_slot::kOverDialog].IsOpen);
    EXPECT_EQ(host.next, 1u) << "the closing key is flushed, later keys stay unread";
    const ScreenState after = SaveScreenState(p.console);
    EXPECT_EQ(after.cursorColumn, stateBefore.cursorColumn);
    EXPECT_EQ(after.cursorRow, stateBefore.cursorRow);
    EXPECT_EQ(after.textAttribute, stateBefore.textAttribute);
    EXPECT_EQ(after.maxColumn, stateBefore.maxColumn);
  }
}

TEST(DiagramsWithoutGraphics, TheProgramGoesOnAndEndsNormally) {
  // The second Space and F10 come after the failed F7: they can only be used up if the editor is
  // reading keys again.
  ScriptHost host(ParseKeyTokens("Space F7 Space F10"));
  host.SetGraphicsAvailable(false);
  auto p = std::make_unique<Program>(&host);
  EXPECT_EQ(RunProgram(*p), 0);
  EXPECT_FALSE(host.tokensLeft());
  EXPECT_FALSE(host.graphicsMode());
}

TEST(DiagramsWithoutGraphics, UnstoredEditsOfTheCursorRowSurvive) {
  // The typed bit is not stored with Enter; a failed F7 must not drop it.
  ScriptHost host(ParseKeyTokens("Space 1 F7 Space"));
  host.SetGraphicsAvailable(false);
  auto p = std::make_unique<Program>(&host);
  // The script has no F10, so the keys run out inside the program. However that ends the run, only
  // the state left behind is of interest.
  try {
    RunProgram(*p);
  } catch (...) {
  }
  EXPECT_EQ(p->store.EditRow[31], 1);
  // Column 53 of row 8, where the typed bit is shown.
  EXPECT_EQ(p->console.screen().at(52, 7).character, '1');
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro, Clang through __has_feature. That test is nested
// because a preprocessor without __has_feature could not parse its call in the same condition.
constexpr bool kUnderAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAsan = true;
#else
constexpr bool kUnderAsan = false;
#endif
#else
constexpr bool kUnderAsan = false;
#endif

TEST_F(DiagramsTest, AThousandVisitsLeaveNoMemoryBehind) {
  if (kUnderAsan) GTEST_SKIP() << "the sanitizer's own leak check covers this build";
  host.keepScreens = false;
  Store(0, {.CA = 2});
  auto visit = [&](int times) {
    for (int i = 0; i < times; ++i) {
      host.chunks = {kSpace, kEnter, kEsc};
      // Needed along with the new chunks, as the host otherwise goes on counting from the last
      // visit. Each visit ends with Esc, so the call returns normally.
      host.next = 0;
      ShowStructureDiagrams(p);
      // The recorded beeps would otherwise pile up and look like a leak.
      host.beeps.clear();
    }
  };
  // Ten visits let buffers that are kept for reuse reach their size before the first measurement.
  visit(10);
  const size_t before = mallinfo2().uordblks;
  visit(1000);
  const size_t after = mallinfo2().uordblks;
  // The bytes in use may grow by 1024 in all, about one byte a visit, so even the smallest block
  // lost each time goes over the limit.
  EXPECT_LE(after, before + 1024) << "bytes in use grew from " << before << " to " << after;
  // 10 + 1000 visits, each of which entered graphics once and left it once.
  EXPECT_EQ(host.enters, 1010);
  EXPECT_EQ(host.leaves, 1010);
}

}  // namespace
}  // namespace k1804
