#pragma once
// The PC's bitmap fonts, one glyph per code page 866 byte, built from
// console-setup's FullCyrSlav-VGA8 and FullCyrSlav-VGA16 at build time.
#include <cstdint>

namespace k1804 {

// Row by row, most significant bit leftmost.
extern const uint8_t FontVGA8[256][8];
extern const uint8_t FontVGA16[256][16];

}  // namespace k1804
