// The block diagram of the address sequencer K1804VU1, its values and the
// source of the next address.
#include "platform/box_glyphs.h"
#include "diagrams/diagram_drawing.h"
#include "platform/cp866.h"
#include "machine/control_store.h"

#include <tuple>

namespace k1804 {
namespace {

using diagram::ArrowDown;
using diagram::ArrowLeft;
using diagram::ArrowRight;

// The text is centred on x, so a longer caption grows both ways; the conversion leaves one byte
// per 8-pixel glyph, which the cell arithmetic below relies on.
void Put(Program& p, int x, int y, std::string_view utf8) { diagram::Text(p, x, y, Cp866(utf8)); }

// Takes a font code as it is, with no conversion; the view over the local character is valid only
// during the call.
void PutGlyph(Program& p, int x, int y, char c) { diagram::Text(p, x, y, std::string_view(&c, 1)); }

void DrawBlocks(Program& p) {
  Graphics& g = p.graphics;
  g.Rectangle(209, 83, 319, 114);
  Put(p, 264, 98, "инкрементор");
  g.Rectangle(209, 161, 319, 192);
  Put(p, 264, 177, " регистр С ");
  g.Rectangle(369, 161, 480, 192);
  Put(p, 424, 177, " регистр R ");
  g.Rectangle(289, 243, 399, 303);
  Put(p, 344, 273, "стек");
  g.Rectangle(224, 339, 544, 391);
  // Input k sits at x = 264 + 80k (264, 344, 424, 504); the buses and arrowheads that end at the
  // selector use the same columns.
  for (int k = 0; k < 4; ++k) Put(p, 264 + 80 * k, 347, std::to_string(k));
  Put(p, 384, 365, "селектор источника адреса");
}

// The bracketed zeros are placeholders: ShowSequencerValues overwrites the digits at fixed
// positions, so moving a caption means moving its value there too.
void DrawInputs(Program& p) {
  using namespace glyph;
  // external address to selector input 3
  Put(p, 64, 20, "Внеш.адр.[0000]");
  diagram::Row(p, Horizontal, 128, 496, 20);
  PutGlyph(p, 504, 20, DownLeft);
  diagram::Column(p, Vertical, 504, 28, 324);
  // BR field to register R, register R to selector input 2
  Put(p, 64, 38, "Поле BR(R3..R0)");
  diagram::Row(p, Horizontal, 128, 416, 38);
  PutGlyph(p, 424, 38, DownLeft);
  diagram::Column(p, Vertical, 424, 41, 145);
  PutGlyph(p, 425, 153, ArrowDown);
  Put(p, 424, 195, "[0000]");
  diagram::Column(p, Vertical, 424, 203, 323);
}

// The junction at (264, 219) splits register C's bus between selector input 0 and the stack; the
// one at (384, 411) starts the feedback loop up the column x = 160.
void DrawCounterPath(Program& p) {
  using namespace glyph;
  // incrementer to register C, register C to selector input 0 and the stack
  diagram::Column(p, Vertical, 264, 117, 145);
  PutGlyph(p, 265, 153, ArrowDown);
  Put(p, 264, 195, "[0000]");
  PutGlyph(p, 264, 203, Vertical);
  PutGlyph(p, 264, 211, Vertical);
  PutGlyph(p, 264, 219, TeeRight);
  diagram::Column(p, Vertical, 264, 227, 323);
  diagram::Row(p, Horizontal, 272, 336, 219);
  PutGlyph(p, 344, 219, DownLeft);
  PutGlyph(p, 344, 227, Vertical);
  // stack to selector input 1
  Put(p, 344, 307, "[0000]");
  PutGlyph(p, 344, 315, Vertical);
  PutGlyph(p, 344, 323, Vertical);
  // selector output, fed back to the incrementer
  Put(p, 384, 394, "[0000]");
  PutGlyph(p, 384, 403, Vertical);
  PutGlyph(p, 384, 411, TeeLeft);
  Put(p, 415, 411, "Y3..Y0");
  PutGlyph(p, 384, 419, Vertical);
  PutGlyph(p, 385, 427, ArrowDown);
  diagram::Row(p, Horizontal, 168, 376, 411);
  PutGlyph(p, 160, 411, UpRight);
  diagram::Column(p, Vertical, 160, 67, 403);
  PutGlyph(p, 160, 59, DownRight);
  diagram::Row(p, Horizontal, 168, 256, 59);
  PutGlyph(p, 264, 59, DownLeft);
  PutGlyph(p, 264, 67, Vertical);
  PutGlyph(p, 265, 75, ArrowDown);
}

// Control lines skip the cell at x = 160 where the feedback bus passes.
void DrawControlLines(Program& p) {
  using glyph::Line;
  Put(p, 341, 83, "C0");
  Put(p, 341, 98, "── 1");
  PutGlyph(p, 325, 99, ArrowLeft);
  Put(p, 128, 88, "C4");
  PutGlyph(p, 128, 99, ArrowLeft);
  diagram::Row(p, Line, 136, 152, 98);
  diagram::Row(p, Line, 168, 200, 98);
  Put(p, 341, 161, "RE");
  Put(p, 345, 177, "0 ──");
  PutGlyph(p, 364, 177, ArrowRight);
  // PUP and FE also skip x = 264, where the bus from register C passes.
  for (auto [label, labelY, y] : {std::tuple{"PUP", 248, 257}, {"FE", 272, 281}}) {
    Put(p, 128, labelY, label);
    diagram::Row(p, Line, 128, 152, y);
    diagram::Row(p, Line, 168, 256, y);
    // Two glyphs centred on 276 cover 268 to 284, which leaves the bus cell around 264 untouched.
    Put(p, 276, y, "──");
    PutGlyph(p, 283, y + 1, ArrowRight);
  }
  for (auto [label, labelY, y] : {std::tuple{"S1", 343, 353}, {"S0", 367, 377}}) {
    Put(p, 128, labelY, label);
    diagram::Row(p, Line, 128, 152, y);
    diagram::Row(p, Line, 168, 208, y);
    PutGlyph(p, 217, y + 1, ArrowRight);
  }
}

}  // namespace

// Draws only the unchanging picture, all in the idle color; the helpers set no color or line style
// themselves, so both must be set before them.
void DrawSequencerDiagram(Program& p) {
  DrawDiagramTitle(p, Cp866("Структурная схема СУА К1804ВУ1"));
  DrawDiagramFooter(p, Cp866("Space - пошаговая работа  Esc - закрыть  Enter - назад"));
  p.graphics.SetColor(diagram::Idle);
  p.graphics.SetLineStyleSolid();
  DrawBlocks(p);
  DrawInputs(p);
  DrawCounterPath(p);
  DrawControlLines(p);
  for (int k = 0; k < 4; ++k) PutGlyph(p, 265 + 80 * k, 331, ArrowDown);
  PutGlyph(p, 345, 235, ArrowDown);
}

// Old digits are first covered with solid blocks in the erase color, then the new ones are drawn
// in the same cells; without that, successive values would overlap.
void ShowSequencerValues(Program& p) {
  const MachineState& m = p.machine;
  Graphics& g = p.graphics;
  g.SetColor(diagram::Erase);
  diagram::ClearRunStatus(p, 513, 424);
  // Thirteen characters centred on 72 start at 20, so after eight blanks the blocks cover 84 to
  // 116, exactly the digits of the 15-character caption centred on 64.
  diagram::Text(p, 72, 20, Cp866("        ████ "));
  const std::string block4 = Cp866(" ████ ");
  for (auto [x, y] : {std::pair{264, 195}, {344, 307}, {384, 394}, {424, 195}})
    diagram::Text(p, x, y, block4);
  g.SetColor(diagram::Idle);
  auto b4 = [](int v) { return ToBinaryText(v, 4); };
  diagram::Text(p, 72, 20, std::string(8, ' ') + b4(m.ExternalAddress) + " ");
  // Register C's value is derived from the counter, not stored: with MicroCounter at 5 it shows 6,
  // while the selector output below shows 5.
  diagram::Text(p, 264, 195, b4(m.MicroCounter + 1));
  diagram::Text(p, 344, 307, b4(diagram::StackTop(m)));
  diagram::Text(p, 384, 394, b4(m.MicroCounter));
  diagram::Text(p, 424, 195, b4(m.BR));
  diagram::ShowRunStatusText(p, 513, 424);
}

// The order of the marks must follow the selector's input numbers, since the index gives the
// arrowhead's column: BR is input 2, at 265 + 160 = 425.
void ShowSequencerPaths(Program& p) {
  const PathMarks& k = p.pathMarks;
  const bool fromInput[4] = {k[MarkNextFromCounter], k[MarkNextFromStack], k[MarkNextFromBR],
                             k[MarkNextFromExternal]};
  // Unused inputs are repainted as well, which turns the arrowhead lit by the previous step back
  // to idle.
  for (int input = 0; input < 4; ++input)
    diagram::Arrow(p, 265 + 80 * input, 331, ArrowDown, fromInput[input]);
  diagram::Arrow(p, 345, 235, ArrowDown, k[MarkStackPush]);
}

}  // namespace k1804
