#pragma once
// What a host that ran in (or was started from) a terminal leaves there when
// the program ends: the last row of the final screen, the release notice, as
// one line of UTF-8 text in the cells' colors.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/text_screen.h"

namespace k1804 {

// The ANSI color number (0-15) of a DOS color number (0-15): the two
// orders swap blue with red and cyan with brown.
int DosToAnsi(int dosColor);

// The SGR of a text attribute in the 16 ANSI colors (blink left out).
std::string AnsiColors(uint8_t attribute);

// The last row without its trailing blanks in the normal attribute, each run
// of one attribute led by colors(attribute), then "\x1b[0m\n"; "" when the
// whole row is such blanks.
std::string NoticeLine(const TextScreen& screen,
                       const std::function<std::string(uint8_t attribute)>& colors);

}  // namespace k1804
