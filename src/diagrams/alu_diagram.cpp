// The block diagram of the ALU slice K1804VS1, its values and its active paths.
#include "platform/box_glyphs.h"
#include "diagrams/diagram_drawing.h"
#include "platform/cp866.h"
#include "machine/control_store.h"

namespace k1804 {
namespace {

using diagram::ArrowDown;
using diagram::ArrowLeft;
using diagram::ArrowRight;

// x and y are the centre of the text in pixels: x 199 is the middle of the block from 144 to 254
// that holds the first label.
struct Placed {
  int x, y;
  const char* text;  // UTF-8
};

struct Block {
  int x1, y1, x2, y2;
};

// For UTF-8 literals only. Text already in CP866 goes straight to diagram::Text, since a second
// conversion would garble it.
void Put(Program& p, int x, int y, std::string_view utf8) { diagram::Text(p, x, y, Cp866(utf8)); }

void PutAll(Program& p, std::initializer_list<Placed> items) {
  for (const Placed& item : items) Put(p, item.x, item.y, item.text);
}

// c is already a byte of the screen's code page, so it bypasses Cp866. The view points at the
// parameter itself and is valid only during this call.
void PutGlyph(Program& p, int x, int y, char c) { diagram::Text(p, x, y, std::string_view(&c, 1)); }

void DrawBlocks(Program& p) {
  static constexpr Block blocks[] = {
      {144, 23, 254, 54},   {134, 80, 264, 140},  {88, 157, 193, 190}, {205, 157, 310, 190},
      {88, 231, 310, 264},  {121, 291, 282, 366}, {88, 390, 319, 423}, {419, 56, 529, 85},
      {419, 118, 529, 149}, {419, 166, 529, 197}};
  for (const Block& b : blocks) p.graphics.Rectangle(b.x1, b.y1, b.x2, b.y2);
  // Labels of several lines are padded with spaces to one width, so that centring keeps their
  // letters in columns: "устройство " has 11 characters, as "арифметико-" has.
  PutAll(p, {{199, 37, "сдвигатель"},
             {199, 91, "регистровое "},
             {199, 107, "запоминающее"},
             {199, 123, " устройство "},
             {140, 172, "регистр А"},
             {258, 172, "регистр В"},
             {199, 247, "селекция источников данных"},
             {199, 296, "  R         S "},
             {199, 308, "арифметико-"},
             {199, 323, "логическое "},
             {199, 338, "устройство "},
             {199, 354, "     F     "},
             {199, 406, "селектор выходных данных"},
             {474, 69, "сдвигатель"},
             {474, 133, "селектор"},
             {474, 181, "регистр Q"}});
}

// The F bus from the ALU to the output selector, back up to the register
// shifter and across to the Q selector.
void DrawFBus(Program& p) {
  using namespace glyph;
  Put(p, 199, 368, "[0000]");
  // The bus splits here: down to the output selector, and right for the way round to the shifters'
  // side.
  PutGlyph(p, 199, 376, TeeRight);
  diagram::Row(p, Horizontal, 207, 591, 376);
  PutGlyph(p, 599, 376, UpLeft);
  // The riser is drawn in two pieces, ending at y 87 and starting again at y 104, to leave y 95
  // free for the tee that branches to the Q selector.
  diagram::Column(p, Vertical, 599, 104, 368);
  diagram::Column(p, Vertical, 599, 15, 87);
  PutGlyph(p, 599, 7, DownLeft);
  diagram::Row(p, Horizontal, 207, 591, 7);
  PutGlyph(p, 199, 7, DownRight);
  PutGlyph(p, 599, 95, TeeLeft);
  diagram::Row(p, Horizontal, 511, 591, 95);
  PutGlyph(p, 504, 95, DownRight);
  PutGlyph(p, 504, 102, Vertical);
}

void DrawRegisterPath(Program& p) {
  using namespace glyph;
  // register shifter to register file
  Put(p, 199, 57, "[0000]");
  PutGlyph(p, 199, 65, Vertical);
  // addresses A and B
  PutAll(p, {{87, 75, "   A3..A0   "},
             {87, 91, "[0000]═════►"},
             {87, 107, "   B3..B0   "},
             {87, 123, "[0000]═════►"}});
  // register file to registers A and B
  PutGlyph(p, 158, 142, Vertical);
  PutGlyph(p, 159, 150, ArrowDown);
  PutGlyph(p, 240, 142, Vertical);
  PutGlyph(p, 241, 150, ArrowDown);
  // register A to the source selector, and round to the output selector
  Put(p, 158, 192, "[0000]");
  PutGlyph(p, 158, 200, Vertical);
  PutGlyph(p, 158, 208, TeeLeft);
  PutGlyph(p, 158, 216, Vertical);
  // Eleven cells of 8 pixels centred on 114 run from x 74 to 154. The corner thus meets the column
  // at x 74, and the upright at 114 + 8 = 122 lets the line from input D cross.
  Put(p, 114, 208, "╔═════║════");
  diagram::Column(p, Vertical, 74, 216, 368);
  PutGlyph(p, 74, 376, UpRight);
  diagram::Row(p, Horizontal, 82, 138, 376);
  PutGlyph(p, 142, 376, DownLeft);
  // register B to the source selector
  Put(p, 240, 192, "[0000]");
  diagram::Column(p, Vertical, 239, 200, 216);
  // data input D and the constant zero
  Put(p, 59, 182, "D3..D0");
  // The corner that ends this text falls at 82 + 40 = 122, above the upright in the row at y 208;
  // moving either text breaks the line.
  Put(p, 82, 200, "[0000]════╗");
  PutGlyph(p, 122, 216, Vertical);
  Put(p, 199, 200, "0");
  diagram::Column(p, Vertical, 198, 208, 216);
  // source selector to the R and S inputs of the ALU
  Put(p, 158, 267, "[0000]");
  Put(p, 240, 267, "[0000]");
  PutGlyph(p, 158, 275, Vertical);
  PutGlyph(p, 240, 275, Vertical);
  PutGlyph(p, 159, 283, ArrowDown);
  PutGlyph(p, 241, 283, ArrowDown);
  // output Y
  Put(p, 199, 425, "[0000]");
  PutGlyph(p, 199, 433, Vertical);
  Put(p, 244, 437, "Y3..Y0");
  PutGlyph(p, 200, 441, ArrowDown);
}

void DrawQPath(Program& p) {
  using namespace glyph;
  // register Q to the source selector
  Put(p, 474, 200, "[0000]");
  PutGlyph(p, 474, 208, Vertical);
  PutGlyph(p, 474, 216, UpLeft);
  diagram::Row(p, Horizontal, 340, 468, 216);
  // Register Q's line divides here: up to the Q shifter, and on to the left, where the next text
  // turns down into the source selector at x 276.
  PutGlyph(p, 332, 216, TeeUp);
  Put(p, 300, 216, "╔══════");
  // register Q up to the Q shifter
  diagram::Column(p, Vertical, 332, 40, 208);
  PutGlyph(p, 332, 32, DownRight);
  diagram::Row(p, Horizontal, 340, 468, 32);
  PutGlyph(p, 474, 32, DownLeft);
  PutGlyph(p, 474, 40, Vertical);
  // Q shifter to the Q selector, Q selector to register Q
  Put(p, 444, 88, "[0000]");
  diagram::Column(p, Vertical, 444, 94, 102);
  PutGlyph(p, 474, 150, Vertical);
  PutGlyph(p, 475, 158, ArrowDown);
}

void DrawControls(Program& p) {
  using namespace glyph;
  PutGlyph(p, 315, 247, ArrowLeft);
  diagram::Row(p, Horizontal, 323, 363, 247);
  Put(p, 355, 237, "IS");
  PutGlyph(p, 285, 300, ArrowLeft);
  Put(p, 313, 300, "─[0]──");
  Put(p, 325, 290, "C0");
  PutGlyph(p, 285, 352, ArrowLeft);
  diagram::Row(p, Horizontal, 293, 333, 352);
  Put(p, 325, 342, "IF");
  PutGlyph(p, 323, 407, ArrowLeft);
  diagram::Row(p, Horizontal, 331, 371, 407);
  Put(p, 361, 397, "ID");
  // Nine cells centred on 83 end at x 119, just short of the ALU's left edge at 121.
  PutAll(p, {{83, 295, "◄── ─[0]─"},
             {83, 314, "◄── ─[0]─"},
             {83, 333, "◄── ─[0]─"},
             {83, 352, "◄── ─[0]─"},
             {44, 287, "CY "},
             {44, 306, "OVR"},
             {44, 325, "F3 "},
             {44, 344, "Z  "},
             {116, 26, "PR3"},
             {282, 26, "PR0"},
             {389, 59, "PQ3"},
             {559, 59, "PQ0"}});
}

// Expects 0 or 1: a longer number would widen the centred text and move it off the cell that
// EraseAluFields wipes.
std::string Bit(uint8_t v) { return std::to_string(v); }

std::string ShiftLine(uint8_t v) { return Cp866("◄─[") + Bit(v) + Cp866("]─►"); }

std::string FlagLine(uint8_t v) { return Cp866("◄── ─[") + Bit(v) + Cp866("]─"); }

// Wipes the old digits with solid blocks in the current colour, which the caller sets to the erase
// colour. Each mask has as many cells as the text it covers, so centring puts the blocks exactly
// on the digits: in "◄── ─[0]─" the bit is the seventh cell, as is the block in flag. Change a
// text and its mask together.
void EraseAluFields(Program& p) {
  const std::string block4 = Cp866(" ████ ");
  const std::string block1 = Cp866("   █   ");
  const std::string address = Cp866(" ████       ");
  const std::string flag = Cp866("      █  ");
  for (auto [x, y] : {std::pair{116, 37}, {282, 37}, {389, 70}, {559, 70}})
    diagram::Text(p, x, y, block1);
  for (auto [x, y] : {std::pair{199, 57},
                      {158, 192},
                      {240, 192},
                      {158, 267},
                      {240, 267},
                      {199, 368},
                      {199, 425},
                      {444, 88},
                      {474, 200}})
    diagram::Text(p, x, y, block4);
  diagram::Text(p, 87, 91, address);
  diagram::Text(p, 87, 123, address);
  diagram::Text(p, 82, 200, Cp866(" ████      "));
  for (int y : {295, 314, 333, 352}) diagram::Text(p, 83, y, flag);
  diagram::Text(p, 313, 300, Cp866("  █   "));
}

}  // namespace

// Draws the fixed picture with zeros in its value fields. It has to come before ShowAluValues,
// which wipes digits only and relies on the brackets and lines already being there.
void DrawAluDiagram(Program& p) {
  DrawDiagramTitle(p, Cp866("Структурная схема СМП К1804ВС1"));
  DrawDiagramFooter(p, Cp866("Space - пошаговая работа  Esc - закрыть  Enter - далее"));
  p.graphics.SetColor(diagram::Idle);
  p.graphics.SetLineStyleSolid();
  DrawBlocks(p);
  DrawFBus(p);
  DrawRegisterPath(p);
  DrawQPath(p);
  DrawControls(p);
}

// Erasing comes first and in its own colour, then the values are written in the idle colour; the
// other order would wipe the new digits.
void ShowAluValues(Program& p) {
  const MachineState& m = p.machine;
  Graphics& g = p.graphics;
  g.SetColor(diagram::Erase);
  EraseAluFields(p);
  diagram::ClearRunStatus(p, 514, 425);
  g.SetColor(diagram::Idle);
  auto b4 = [](uint8_t v) { return ToBinaryText(v, 4); };
  // Four bare digits centred on a field land inside the brackets of its "[0000]". Where the digits
  // are off centre, as in the address and shift lines, the whole text is written again to keep
  // them in place.
  diagram::Text(p, 116, 37, ShiftLine(m.PR3));
  diagram::Text(p, 282, 37, ShiftLine(m.PR0));
  diagram::Text(p, 199, 57, b4(m.WriteBackValue));
  diagram::Text(p, 87, 91, "[" + b4(m.A) + "]" + Cp866("═════►"));
  diagram::Text(p, 87, 123, "[" + b4(m.B) + "]" + Cp866("═════►"));
  diagram::Text(p, 158, 192, b4(m.APort));
  diagram::Text(p, 240, 192, b4(m.BPort));
  diagram::Text(p, 82, 200, "[" + b4(m.D) + "]" + Cp866("════╗"));
  diagram::Text(p, 158, 267, b4(m.OperandR));
  diagram::Text(p, 240, 267, b4(m.OperandS));
  diagram::Text(p, 313, 300, Cp866("─[") + Bit(m.C0) + Cp866("]──"));
  diagram::Text(p, 83, 295, FlagLine(m.CY));
  diagram::Text(p, 83, 314, FlagLine(m.OVR));
  diagram::Text(p, 83, 333, FlagLine(m.F3));
  diagram::Text(p, 83, 352, FlagLine(m.Z));
  diagram::Text(p, 199, 368, b4(m.F));
  diagram::Text(p, 199, 425, b4(m.Y));
  diagram::Text(p, 389, 70, ShiftLine(m.PQ3));
  diagram::Text(p, 559, 70, ShiftLine(m.PQ0));
  // What leaves the Q shifter is not shown: the field keeps its placeholder.
  diagram::Text(p, 444, 88, "[0000]");
  diagram::Text(p, 474, 200, b4(m.Q));
  diagram::ShowRunStatusText(p, 514, 425);
}

// Belongs after ShowAluValues, whose address and shift lines contain arrows at these same places
// and would paint over the active ones.
void ShowAluPaths(Program& p) {
  const PathMarks& k = p.pathMarks;
  struct Head {
    int x, y;
    char glyph;
    bool active;
  };
  // Inactive heads are listed too, so that a path no longer in use loses its highlight. The B
  // address picks both an operand and the register to write, so either mark lights its arrow.
  const Head heads[] = {
      {200, 15, ArrowDown, k[MarkRegShift]},
      {200, 73, ArrowDown, k[MarkRegWrite]},
      {131, 91, ArrowRight, k[MarkOperandA]},
      {131, 123, ArrowRight, k[MarkOperandB] || k[MarkRegWriteAddress]},
      {123, 224, ArrowDown, k[MarkOperandD]},
      {159, 224, ArrowDown, k[MarkOperandA]},
      {199, 224, ArrowDown, k[MarkOperandZero]},
      {240, 224, ArrowDown, k[MarkOperandB]},
      {277, 224, ArrowDown, k[MarkOperandQ]},
      {143, 384, ArrowDown, k[MarkYFromA]},
      {200, 384, ArrowDown, k[MarkYFromF]},
      {475, 48, ArrowDown, k[MarkQShift]},
      {445, 110, ArrowDown, k[MarkQShift]},
      {505, 110, ArrowDown, k[MarkQLoad]},
  };
  for (const Head& h : heads) diagram::Arrow(p, h.x, h.y, h.glyph, h.active);
  // The direction of a shift, in red on the ends of the shift lines.
  auto shiftEnds = [&](int y, int leftA, int leftB, bool right) {
    const int offset = right ? 48 : 0;  // the line's right end is 6 cells on
    diagram::Arrow(p, leftA + offset, y, right ? ArrowRight : ArrowLeft, true);
    diagram::Arrow(p, leftB + offset, y, right ? ArrowRight : ArrowLeft, true);
  };
  // The left ends are the centres used in ShowAluValues less three cells: 116 - 24 = 92 and 282 -
  // 24 = 258. A right shift marks 92 + 48 = 140 and 306 instead.
  if (k[MarkRegShift]) shiftEnds(37, 92, 258, k[MarkRegShiftRight]);
  if (k[MarkQShift]) shiftEnds(70, 365, 535, k[MarkQShiftRight]);
}

}  // namespace k1804
