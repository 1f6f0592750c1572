#pragma once
// What a host that ran in (or was started from) a terminal leaves there when
// the program ends: the last row of the final screen, the release notice, as
// one line of UTF-8 text in the cells' colours.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/text_screen.h"

namespace k1804 {

// The ANSI colour number (0-15) of a DOS colour number (0-15): the two
// orders swap blue with red and cyan with brown.
int DosToAnsi(int dosColour);

// The SGR of a text attribute in the 16 ANSI colours (blink left out).
std::string AnsiColours(uint8_t attribute);

// The last row without its trailing blanks in the normal attribute, each run
// of one attribute led by colours(attribute), then "\x1b[0m\n"; "" when the
// whole row is such blanks.
std::string NoticeLine(const TextScreen& screen,
                       const std::function<std::string(uint8_t attribute)>& colours);

}  // namespace k1804
