/*
 * Turns DOS attribute bytes into terminal colors, color pair numbers and escape sequences, keeping
 * no state between calls. The caller gets a depth from ChooseColorDepth and passes it to the rest.
 * StyleForAttribute and PairForAttribute must split the byte alike, because the host fills each
 * pair with the colors of the matching style.
 */
#include "hosts/terminal/terminal_colors.h"

#include <array>

#include "platform/framebuffer.h"

namespace k1804 {
namespace {

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

// Signed, so that Distance can subtract two channels without wrapping.
int Channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

// Takes 16-255 only: a smaller index would read outside the cube table. Index 145 is cube entry
// 129, levels 3, 3, 3, so 0xAFAFAF.
uint32_t Xterm256Color(int index) {
  if (index >= 232) {
    const uint32_t grey = static_cast<uint32_t>(8 + 10 * (index - 232));
    return grey << 16 | grey << 8 | grey;
  }
  const int cube = index - 16;
  return static_cast<uint32_t>(kCubeLevels[cube / 36]) << 16 |
         static_cast<uint32_t>(kCubeLevels[cube / 6 % 6]) << 8 |
         static_cast<uint32_t>(kCubeLevels[cube % 6]);
}

int Distance(uint32_t a, uint32_t b) {
  int sum = 0;
  for (int shift : {16, 8, 0}) {
    const int d = Channel(a, shift) - Channel(b, shift);
    sum += d * d;
  }
  return sum;
}

// A weighted sum left undivided, as it only serves to compare two colors.
int Brightness(int dosColor) {
  const uint32_t rgb = kVgaPalette[dosColor & 15];
  return Channel(rgb, 16) * 3 + Channel(rgb, 8) * 6 + Channel(rgb, 0);
}

}  // namespace

ColorDepth ChooseColorDepth(int colors, int colorPairs) {
  // Strictly more pairs than PairCount, since pair 0 is not the host's to set up. With 256 colors
  // but only 64 pairs, the choice falls through to Ansi8.
  if (colors >= 256 && colorPairs > PairCount(ColorDepth::Palette256))
    return ColorDepth::Palette256;
  if (colors >= 16 && colorPairs > PairCount(ColorDepth::Ansi16)) return ColorDepth::Ansi16;
  if (colors >= 8 && colorPairs > PairCount(ColorDepth::Ansi8)) return ColorDepth::Ansi8;
  return ColorDepth::Mono;
}

int NearestXterm256(uint32_t rgb) {
  int best = 16;
  // On a tie the lower index stays. For 0xAAAAAA, grey 248 (168 per channel, distance 12) beats
  // cube entry 145 (175, distance 75).
  for (int index = 17; index < 256; ++index)
    if (Distance(Xterm256Color(index), rgb) < Distance(Xterm256Color(best), rgb)) best = index;
  return best;
}

TerminalStyle StyleForAttribute(uint8_t attribute, ColorDepth depth) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  TerminalStyle style;
  style.blink = (attribute & 0x80) != 0;
  switch (depth) {
    case ColorDepth::Palette256:
      style.foreground = NearestXterm256(kVgaPalette[foreground]);
      style.background = NearestXterm256(kVgaPalette[background]);
      break;
    case ColorDepth::Ansi16:
      style.foreground = DosToAnsi(foreground);
      style.background = DosToAnsi(background);
      break;
    case ColorDepth::Ansi8:
      style.foreground = DosToAnsi(foreground & 7);
      style.background = DosToAnsi(background);
      style.bold = foreground >= 8;
      break;
    case ColorDepth::Mono:
      style.foreground = style.background = -1;
      style.bold = foreground >= 8;
      // Without colors, a background brighter than its text is shown by reversing; equal
      // brightness stays normal.
      style.reverse = Brightness(background) > Brightness(foreground);
      break;
  }
  return style;
}

int PairCount(ColorDepth depth) {
  switch (depth) {
    case ColorDepth::Palette256:
    case ColorDepth::Ansi16: return 128;
    case ColorDepth::Ansi8: return 63;  // pair 0 (black on black) is the terminal's default pair
    case ColorDepth::Mono: break;
  }
  return 0;
}

int PairForAttribute(uint8_t attribute, ColorDepth depth) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  switch (depth) {
    case ColorDepth::Palette256:
    // The 1 keeps clear of pair 0; attribute 0x7F gives 1 + 112 + 15 = 128, the last pair.
    case ColorDepth::Ansi16: return 1 + background * 16 + foreground;
    // Bright and dark foregrounds share a pair and differ by the style's bold: 0x16 and 0x1E both
    // give 14.
    case ColorDepth::Ansi8: return background * 8 + (foreground & 7);
    case ColorDepth::Mono: break;
  }
  return 0;
}

std::string SgrForAttribute(uint8_t attribute, ColorDepth depth) {
  const TerminalStyle style = StyleForAttribute(attribute, depth);
  // The leading 0 resets what earlier text left switched on.
  std::string sgr = "\x1b[0";
  if (style.bold) sgr += ";1";
  if (style.blink) sgr += ";5";
  if (style.reverse) sgr += ";7";
  switch (depth) {
    case ColorDepth::Palette256:
      sgr += ";38;5;" + std::to_string(style.foreground) + ";48;5;" +
             std::to_string(style.background);
      break;
    case ColorDepth::Ansi16:
    case ColorDepth::Ansi8:
      // Bright foregrounds have their own codes, from 90: color 12 becomes 94, color 4 becomes 34.
      sgr += ";" + std::to_string(style.foreground >= 8 ? 90 + style.foreground - 8
                                                        : 30 + style.foreground);
      sgr += ";" + std::to_string(40 + style.background);
      break;
    case ColorDepth::Mono: break;
  }
  return sgr + "m";
}

}  // namespace k1804
