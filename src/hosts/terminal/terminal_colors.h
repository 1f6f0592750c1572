#pragma once
// The 16 colors of a DOS text cell in the colors a terminal has.
#include <cstdint>
#include <string>

#include "hosts/common/notice_line.h"  // DosToAnsi

namespace k1804 {

enum class ColorDepth {
  Mono,        // no colors: bold and reverse only
  Ansi8,       // 8 colors, bright foregrounds as bold
  Ansi16,      // the 16 ANSI colors
  Palette256,  // xterm's 256-color palette, the colors closest to VGA's
};

ColorDepth ChooseColorDepth(int colors, int colorPairs);

// The entry of xterm's 256-color palette (from the color cube and the grey
// ramp, 16-255, which every terminal sets alike) nearest to 0xRRGGBB.
int NearestXterm256(uint32_t rgb);

struct TerminalStyle {
  int foreground = 7;  // a color number of the chosen depth (-1: none)
  int background = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// How a cell attribute (bits 0-3 foreground, 4-6 background, 7 blink) looks.
TerminalStyle StyleForAttribute(uint8_t attribute, ColorDepth depth);

// The color pair that draws an attribute (blink dropped), 0 with no colors.
// Pairs 1 … PairCount(depth) are set up by the host.
int PairForAttribute(uint8_t attribute, ColorDepth depth);
int PairCount(ColorDepth depth);

// The escape sequence (SGR) that switches a plain terminal to the attribute,
// for text printed after the screen has been handed back.
std::string SgrForAttribute(uint8_t attribute, ColorDepth depth);

}  // namespace k1804
