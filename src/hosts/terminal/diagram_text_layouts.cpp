// The four text layouts: the ALU slice and the sequencer, each in the
// pictures' own layout (80x60, the picture's 8x8 text grid, its blocks and
// lines where the picture has them) and condensed to 80x25.
//
// The PictureRuns name the picture's glyphs as its code draws them
// (alu_diagram.cpp, sequencer_diagram.cpp): the centre x, the top y and the
// length of the text, and the part of it taken.
#include "hosts/terminal/diagram_text_layout.h"

namespace k1804::text_diagram {
namespace {

constexpr LineKind Bus = LineKind::Bus, Control = LineKind::Control;

// --- the ALU slice -------------------------------------------------------

// The picture's runs shared by both layouts.
namespace alu {
constexpr PictureRun kShiftPR3{116, 37, 7, 2, 3}, kShiftPR0{282, 37, 7, 2, 3};
constexpr PictureRun kShiftPQ3{389, 70, 7, 2, 3}, kShiftPQ0{559, 70, 7, 2, 3};
constexpr PictureRun kWriteBack = Whole(199, 57, 6), kAddressA{87, 91, 12, 0, 6},
                     kAddressB{87, 123, 12, 0, 6}, kAPort = Whole(158, 192, 6),
                     kBPort = Whole(240, 192, 6), kD{82, 200, 11, 0, 6}, kR = Whole(158, 267, 6),
                     kS = Whole(240, 267, 6), kC0{313, 300, 6, 1, 3}, kF = Whole(199, 368, 6),
                     kY = Whole(199, 425, 6), kQShifted = Whole(444, 88, 6),
                     kQ = Whole(474, 200, 6), kStatus = Whole(514, 425, 19);
constexpr PictureRun Flag(int y) { return {83, y, 9, 5, 3}; }
constexpr End FlagHead(int y) { return Arrow(GlyphOf(83, y, 9, 0)); }
constexpr End ShiftLeft(int x, int y) { return Arrow(GlyphOf(x, y, 7, 0)); }
constexpr End ShiftRight(int x, int y) { return Arrow(GlyphOf(x, y, 7, 6)); }
constexpr End Head(int x, int y) { return Arrow(Whole(x, y, 1)); }
constexpr int kFlagY[4] = {295, 314, 333, 352};
}  // namespace alu

Layout AluFull() {
  using namespace alu;
  Layout l{60, true, {}, {}, {}, {}};
  l.blocks = {
      {18, 5, 32, 8, {{20, 6, "сдвигатель"}}},
      {17, 12, 33, 18, {{20, 13, "регистровое"}, {19, 15, "запоминающее"}, {20, 17, "устройство"}}},
      {11, 21, 24, 25, {{13, 23, "регистр А"}}},
      {26, 21, 39, 25, {{28, 23, "регистр В"}}},
      {11, 31, 39, 35, {{12, 33, "селекция источников данных"}}},
      {15,
       38,
       35,
       47,
       {{20, 39, "R"},
        {30, 39, "S"},
        {20, 41, "арифметико-"},
        {20, 43, "логическое"},
        {20, 45, "устройство"},
        {25, 46, "F"}}},
      {11, 51, 40, 55, {{13, 53, "селектор выходных данных"}}},
      {53, 9, 66, 12, {{55, 10, "сдвигатель"}}},
      {53, 16, 66, 19, {{56, 17, "селектор"}}},
      {53, 22, 66, 26, {{55, 24, "регистр Q"}}},
  };
  l.lines = {
      // F: round by the right and over the top to the register shifter, to
      // the Q selector and down to the output selector
      {Bus, {{25, 48}, {25, 49}, {75, 49}, {75, 3}, {25, 3}, {25, 4}}, Bare(), Head(200, 15)},
      {Bus, {{75, 13}, {63, 13}, {63, 15}}, Bare(), Head(505, 110)},
      {Bus, {{25, 49}, {25, 50}}, Bare(), Head(200, 384)},
      // register shifter to the register file
      {Bus, {{25, 9}, {25, 11}}, Bare(), Head(200, 73)},
      // addresses
      {Bus, {{11, 13}, {16, 13}}, Bare(), Arrow(GlyphOf(87, 91, 12, 11))},
      {Bus, {{11, 17}, {16, 17}}, Bare(), Arrow(GlyphOf(87, 123, 12, 11))},
      // register file to registers A and B
      {Bus, {{19, 19}, {19, 20}}, Bare(), Head(159, 150)},
      {Bus, {{30, 19}, {30, 20}}, Bare(), Head(241, 150)},
      // registers A and B, D, 0 and Q to the source selector; A round the
      // left to the output selector
      {Bus, {{19, 26}, {19, 30}}, Bare(), Head(159, 224)},
      {Bus, {{19, 28}, {9, 28}, {9, 49}, {18, 49}, {18, 50}}, Bare(), Head(143, 384)},
      {Bus, {{30, 26}, {30, 30}}, Bare(), Head(240, 224)},
      {Bus, {{11, 27}, {15, 27}, {15, 30}}, Bare(), Head(123, 224)},
      {Bus, {{25, 28}, {25, 30}}, Bare(), Head(199, 224)},
      {Bus, {{59, 27}, {59, 29}, {35, 29}, {35, 30}}, Bare(), Head(277, 224)},
      // register Q up to the Q shifter, through it to the Q selector and on
      {Bus, {{41, 29}, {41, 5}, {59, 5}, {59, 8}}, Bare(), Head(475, 48)},
      {Bus, {{55, 13}, {55, 15}}, Bare(), Head(445, 110)},
      {Bus, {{59, 20}, {59, 21}}, Bare(), Head(475, 158)},
      // source selector to the ALU, output selector to Y
      {Bus, {{20, 36}, {20, 37}}, Bare(), Head(159, 283)},
      {Bus, {{30, 36}, {30, 37}}, Bare(), Head(241, 283)},
      {Bus, {{25, 56}, {25, 57}}, Bare(), Head(200, 441)},
      // shift lines
      {Control, {{11, 6}, {17, 6}}, ShiftLeft(116, 37), ShiftRight(116, 37)},
      {Control, {{33, 6}, {39, 6}}, ShiftLeft(282, 37), ShiftRight(282, 37)},
      {Control, {{46, 10}, {52, 10}}, ShiftLeft(389, 70), ShiftRight(389, 70)},
      {Control, {{67, 10}, {73, 10}}, ShiftLeft(559, 70), ShiftRight(559, 70)},
      // controls and flags
      {Control, {{45, 33}, {40, 33}}, Bare(), Head(315, 247)},
      {Control, {{42, 39}, {36, 39}}, Bare(), Head(285, 300)},
      {Control, {{41, 46}, {36, 46}}, Bare(), Head(285, 352)},
      {Control, {{46, 53}, {41, 53}}, Bare(), Head(323, 407)},
      {Control, {{14, 39}, {6, 39}}, Bare(), FlagHead(kFlagY[0])},
      {Control, {{14, 41}, {6, 41}}, Bare(), FlagHead(kFlagY[1])},
      {Control, {{14, 43}, {6, 43}}, Bare(), FlagHead(kFlagY[2])},
      {Control, {{14, 46}, {6, 46}}, Bare(), FlagHead(kFlagY[3])},
  };
  l.labels = {
      {13, 5, "PR3"},    {35, 5, "PR0"},     {47, 9, "PQ3"}, {69, 9, "PQ0"}, {5, 12, "A3..A0"},
      {5, 16, "B3..B0"}, {5, 26, "D3..D0"},  {25, 27, "0"},  {44, 32, "IS"}, {41, 38, "C0"},
      {40, 45, "IF"},    {45, 52, "ID"},     {4, 38, "CY"},  {4, 40, "OVR"}, {4, 42, "F3"},
      {4, 45, "Z"},      {27, 57, "Y3..Y0"},
  };
  l.fields = {
      {13, 6, kShiftPR3},
      {35, 6, kShiftPR0},
      {48, 10, kShiftPQ3},
      {69, 10, kShiftPQ0},
      {22, 9, kWriteBack},
      {5, 13, kAddressA},
      {5, 17, kAddressB},
      {17, 26, kAPort},
      {27, 26, kBPort},
      {5, 27, kD},
      {17, 36, kR},
      {27, 36, kS},
      {38, 39, kC0},
      {10, 39, Flag(kFlagY[0])},
      {10, 41, Flag(kFlagY[1])},
      {10, 43, Flag(kFlagY[2])},
      {10, 46, Flag(kFlagY[3])},
      {22, 48, kF},
      {22, 56, kY},
      {52, 13, kQShifted},
      {56, 27, kQ},
      {55, 55, kStatus},
  };
  return l;
}

// Condensed: the register file with its shifter beside it, the Q section to
// the right, the output selector to the left of the source selector; F runs
// along the bottom and up both sides. No row is left for the diagram's frame;
// some values stand in their blocks' bottom edges.
Layout AluCondensed() {
  using namespace alu;
  Layout l{25, false, {}, {}, {}, {}};
  l.blocks = {
      {8, 1, 19, 4, {{9, 2, "сдвигатель"}}},
      {28, 1, 53, 4, {{29, 2, "регистровое запоминающее"}, {36, 3, "устройство"}}},
      {29, 6, 39, 8, {{30, 7, "регистр А"}}},
      {42, 6, 52, 8, {{43, 7, "регистр В"}}},
      {23, 11, 54, 15, {{26, 13, "селекция источников данных"}}},
      {27,
       17,
       49,
       22,
       {{30, 18, "R"},
        {33, 18, "арифметико-"},
        {46, 18, "S"},
        {33, 19, "логическое"},
        {33, 20, "устройство"},
        {38, 21, "F"}}},
      {2, 11, 18, 14, {{6, 12, "селектор"}, {3, 13, "выходных данных"}}},
      {61, 4, 72, 7, {{62, 5, "сдвигатель"}}},
      {62, 9, 73, 11, {{64, 10, "селектор"}}},
      {65, 13, 75, 15, {{66, 14, "регистр Q"}}},
  };
  l.lines = {
      // F: along the bottom, up the left to the register shifter and the
      // output selector, up the right to the Q selector
      {Bus, {{38, 22}, {38, 23}, {0, 23}, {0, 3}, {7, 3}}, Bare(), Head(200, 15)},
      {Bus, {{38, 23}, {79, 23}, {79, 10}, {74, 10}}, Bare(), Head(505, 110)},
      {Bus, {{0, 12}, {1, 12}}, Bare(), Head(200, 384)},
      {Bus, {{20, 3}, {27, 3}}, Bare(), Head(200, 73)},
      {Bus, {{55, 2}, {54, 2}}, Bare(), Arrow(GlyphOf(87, 91, 12, 11))},
      {Bus, {{55, 3}, {54, 3}}, Bare(), Arrow(GlyphOf(87, 123, 12, 11))},
      {Bus, {{34, 5}}, Bare(), Head(159, 150)},
      {Bus, {{47, 5}}, Bare(), Head(241, 150)},
      {Bus, {{34, 8}, {34, 10}}, Bare(), Head(159, 224)},
      {Bus, {{34, 9}, {8, 9}, {8, 10}}, Bare(), Head(143, 384)},
      {Bus, {{47, 8}, {47, 10}}, Bare(), Head(240, 224)},
      {Bus, {{24, 8}, {24, 10}}, Bare(), Head(123, 224)},
      {Bus, {{40, 9}, {40, 10}}, Bare(), Head(199, 224)},
      {Bus, {{64, 14}, {55, 14}}, Bare(), Head(277, 224)},
      {Bus, {{57, 14}, {57, 6}, {60, 6}}, Bare(), Head(475, 48)},
      {Bus, {{67, 8}}, Bare(), Head(445, 110)},
      {Bus, {{69, 12}}, Bare(), Head(475, 158)},
      {Bus, {{30, 16}}, Bare(), Head(159, 283)},
      {Bus, {{46, 16}}, Bare(), Head(241, 283)},
      {Bus, {{5, 15}}, Bare(), Head(200, 441)},
      {Control, {{1, 2}, {7, 2}}, ShiftLeft(116, 37), ShiftRight(116, 37)},
      {Control, {{20, 2}, {26, 2}}, ShiftLeft(282, 37), ShiftRight(282, 37)},
      {Control, {{54, 5}, {60, 5}}, ShiftLeft(389, 70), ShiftRight(389, 70)},
      {Control, {{73, 5}, {79, 5}}, ShiftLeft(559, 70), ShiftRight(559, 70)},
      {Control, {{20, 12}, {22, 12}}, Bare(), Head(315, 247)},
      {Control, {{56, 18}, {50, 18}}, Bare(), Head(285, 300)},
      {Control, {{56, 20}, {50, 20}}, Bare(), Head(285, 352)},
      {Control, {{11, 16}, {11, 15}}, Bare(), Head(323, 407)},
      {Control, {{26, 18}, {19, 18}}, Bare(), FlagHead(kFlagY[0])},
      {Control, {{26, 19}, {19, 19}}, Bare(), FlagHead(kFlagY[1])},
      {Control, {{26, 20}, {19, 20}}, Bare(), FlagHead(kFlagY[2])},
      {Control, {{26, 21}, {19, 21}}, Bare(), FlagHead(kFlagY[3])},
  };
  l.labels = {
      {2, 1, "PR3"},     {21, 1, "PR0"},    {55, 4, "PQ3"},  {74, 4, "PQ0"}, {63, 2, "A3..A0"},
      {63, 3, "B3..B0"}, {21, 7, "D3..D0"}, {40, 8, "0"},    {20, 11, "IS"}, {3, 16, "Y3..Y0"},
      {10, 17, "ID"},    {16, 18, "CY"},    {15, 19, "OVR"}, {16, 20, "F3"}, {17, 21, "Z"},
      {58, 18, "C0"},    {58, 20, "IF"},
  };
  l.fields = {
      {3, 2, kShiftPR3},
      {22, 2, kShiftPR0},
      {56, 5, kShiftPQ3},
      {75, 5, kShiftPQ0},
      {21, 3, kWriteBack},
      {56, 2, kAddressA},
      {56, 3, kAddressB},
      {31, 8, kAPort},
      {44, 8, kBPort},
      {21, 8, kD},
      {27, 15, kR},
      {43, 15, kS},
      {52, 18, kC0},
      {21, 18, Flag(kFlagY[0])},
      {21, 19, Flag(kFlagY[1])},
      {21, 20, Flag(kFlagY[2])},
      {21, 21, Flag(kFlagY[3])},
      {35, 22, kF},
      {3, 14, kY},
      {64, 7, kQShifted},
      {58, 14, kQ},
      {57, 21, kStatus},
  };
  return l;
}

// --- the sequencer ---------------------------------------------------------

namespace sequencer {
constexpr PictureRun kExternal{64, 20, 15, 9, 6},
    kC = Whole(264, 195, 6), kR = Whole(424, 195, 6), kStack = Whole(344, 307, 6),
    kY = Whole(384, 394, 6), kStatus = Whole(513, 424, 19);
constexpr End Head(int x, int y) { return Arrow(Whole(x, y, 1)); }
constexpr End Input(int k) { return Head(265 + 80 * k, 331); }
}  // namespace sequencer

Layout SequencerFull() {
  using namespace sequencer;
  Layout l{60, true, {}, {}, {}, {}};
  l.blocks = {
      {26, 12, 40, 16, {{28, 14, "инкрементор"}}},
      {26, 22, 40, 26, {{29, 24, "регистр С"}}},
      {46, 22, 60, 26, {{49, 24, "регистр R"}}},
      {36, 32, 50, 40, {{41, 36, "стек"}}},
      {28,
       44,
       68,
       51,
       {{33, 45, "0"},
        {43, 45, "1"},
        {53, 45, "2"},
        {63, 45, "3"},
        {36, 47, "селектор источника адреса"}}},
  };
  l.lines = {
      {Bus, {{16, 4}, {63, 4}, {63, 43}}, Bare(), Input(3)},
      {Bus, {{16, 6}, {53, 6}, {53, 21}}, Bare(), Head(425, 153)},
      // the selector's output, fed back to the incrementer
      {Bus, {{48, 52}, {48, 55}}, Bare(), Head(385, 427)},
      {Bus, {{48, 53}, {20, 53}, {20, 9}, {33, 9}, {33, 11}}, Bare(), Head(265, 75)},
      {Bus, {{33, 17}, {33, 21}}, Bare(), Head(265, 153)},
      {Bus, {{33, 27}, {33, 43}}, Bare(), Input(0)},
      {Bus, {{33, 29}, {43, 29}, {43, 31}}, Bare(), Head(345, 235)},
      {Bus, {{43, 41}, {43, 43}}, Bare(), Input(1)},
      {Bus, {{53, 27}, {53, 43}}, Bare(), Input(2)},
      {Control, {{43, 14}, {41, 14}}, Bare(), Head(325, 99)},
      {Control, {{25, 14}, {16, 14}}, Bare(), Head(128, 99)},
      {Control, {{43, 24}, {45, 24}}, Bare(), Head(364, 177)},
      {Control, {{16, 34}, {35, 34}}, Bare(), Head(283, 258)},
      {Control, {{16, 37}, {35, 37}}, Bare(), Head(283, 282)},
      {Control, {{16, 46}, {27, 46}}, Bare(), Head(217, 354)},
      {Control, {{16, 49}, {27, 49}}, Bare(), Head(217, 378)},
  };
  l.labels = {
      {1, 4, "Внеш.адр."}, {1, 6, "Поле BR(R3..R0)"},
      {45, 14, "1"},       {42, 13, "C0"},
      {15, 13, "C4"},      {41, 24, "0"},
      {43, 23, "RE"},      {15, 33, "PUP"},
      {15, 36, "FE"},      {15, 45, "S1"},
      {15, 48, "S0"},      {50, 54, "Y3..Y0"},
  };
  l.fields = {
      {10, 4, kExternal}, {30, 27, kC}, {50, 27, kR},
      {40, 41, kStack},   {45, 52, kY}, {55, 55, kStatus},
  };
  return l;
}

// Condensed: the inputs come in from above their blocks; no row is left for
// the diagram's frame, and the values stand in their blocks' bottom edges.
Layout SequencerCondensed() {
  using namespace sequencer;
  Layout l{25, false, {}, {}, {}, {}};
  l.blocks = {
      {26, 3, 40, 5, {{28, 4, "инкрементор"}}},
      {26, 7, 40, 9, {{29, 8, "регистр С"}}},
      {46, 7, 60, 9, {{49, 8, "регистр R"}}},
      {36, 12, 50, 15, {{41, 13, "стек"}}},
      {28,
       17,
       77,
       20,
       {{33, 18, "0"},
        {43, 18, "1"},
        {53, 18, "2"},
        {74, 18, "3"},
        {40, 19, "селектор источника адреса"}}},
  };
  l.lines = {
      {Bus, {{73, 1}, {74, 1}, {74, 16}}, Bare(), Input(3)},
      {Bus, {{52, 1}, {53, 1}, {53, 6}}, Bare(), Head(425, 153)},
      {Bus, {{48, 20}, {48, 22}}, Bare(), Head(385, 427)},
      {Bus, {{48, 21}, {20, 21}, {20, 1}, {33, 1}, {33, 2}}, Bare(), Head(265, 75)},
      {Bus, {{33, 6}}, Bare(), Head(265, 153)},
      {Bus, {{33, 9}, {33, 16}}, Bare(), Input(0)},
      {Bus, {{33, 10}, {43, 10}, {43, 11}}, Bare(), Head(345, 235)},
      {Bus, {{43, 15}, {43, 16}}, Bare(), Input(1)},
      {Bus, {{53, 9}, {53, 16}}, Bare(), Input(2)},
      {Control, {{43, 4}, {41, 4}}, Bare(), Head(325, 99)},
      {Control, {{25, 4}, {16, 4}}, Bare(), Head(128, 99)},
      {Control, {{43, 8}, {45, 8}}, Bare(), Head(364, 177)},
      {Control, {{16, 13}, {35, 13}}, Bare(), Head(283, 258)},
      {Control, {{16, 14}, {35, 14}}, Bare(), Head(283, 282)},
      {Control, {{16, 18}, {27, 18}}, Bare(), Head(217, 354)},
      {Control, {{16, 19}, {27, 19}}, Bare(), Head(217, 378)},
  };
  l.labels = {
      {58, 1, "Внеш.адр."}, {37, 1, "Поле BR(R3..R0)"},
      {45, 4, "1"},         {42, 3, "C0"},
      {13, 4, "C4"},        {41, 8, "0"},
      {43, 7, "RE"},        {12, 13, "PUP"},
      {13, 14, "FE"},       {13, 18, "S1"},
      {13, 19, "S0"},       {50, 22, "Y3..Y0"},
  };
  l.fields = {
      {67, 1, kExternal}, {30, 9, kC},  {50, 9, kR},
      {40, 15, kStack},   {45, 20, kY}, {55, 21, kStatus},
  };
  return l;
}

}  // namespace

const Layout& LayoutOf(Diagram diagram, bool full) {
  static const Layout aluFull = AluFull(), aluCondensed = AluCondensed(),
                      sequencerFull = SequencerFull(), sequencerCondensed = SequencerCondensed();
  if (diagram == Diagram::Alu) return full ? aluFull : aluCondensed;
  return full ? sequencerFull : sequencerCondensed;
}

}  // namespace k1804::text_diagram
