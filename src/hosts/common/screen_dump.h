#pragma once
// The screen dump that the script host writes and the page hands to its tests:
// 25 rows of text, an empty line, 25 rows of attributes, the cursor, the
// sounds and the mode.
#include <string>
#include <vector>

#include "platform/text_screen.h"

namespace k1804 {

// The sounds as a dump lists them: " 100/30" for a beep, " bell" for
// character 7.
std::string BeepRecord(int hz, int ms);
inline constexpr const char* kBellRecord = " bell";

std::string ScreenDump(const TextScreen& screen, const std::vector<std::string>& sounds,
                       bool graphicsMode);

}  // namespace k1804
