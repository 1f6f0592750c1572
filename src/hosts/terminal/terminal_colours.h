#pragma once
// The 16 colours of a DOS text cell in the colours a terminal has.
#include <cstdint>
#include <string>

#include "platform/notice_line.h"  // DosToAnsi

namespace k1804 {

enum class ColourDepth {
  Mono,        // no colours: bold and reverse only
  Ansi8,       // 8 colours, bright foregrounds as bold
  Ansi16,      // the 16 ANSI colours
  Palette256,  // xterm's 256-colour palette, the colours closest to VGA's
};

ColourDepth ChooseColourDepth(int colours, int colourPairs);

// The entry of xterm's 256-colour palette (from the colour cube and the grey
// ramp, 16-255, which every terminal sets alike) nearest to 0xRRGGBB.
int NearestXterm256(uint32_t rgb);

struct TerminalStyle {
  int foreground = 7;  // a colour number of the chosen depth (-1: none)
  int background = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// How a cell attribute (bits 0-3 foreground, 4-6 background, 7 blink) looks.
TerminalStyle StyleForAttribute(uint8_t attribute, ColourDepth depth);

// The colour pair that draws an attribute (blink dropped), 0 with no colours.
// Pairs 1 … PairCount(depth) are set up by the host.
int PairForAttribute(uint8_t attribute, ColourDepth depth);
int PairCount(ColourDepth depth);

// The escape sequence (SGR) that switches a plain terminal to the attribute,
// for text printed after the screen has been handed back.
std::string SgrForAttribute(uint8_t attribute, ColourDepth depth);

}  // namespace k1804
